#!/usr/bin/env bash
# Installs what is missing, builds Keyvora and runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tools/install-deps.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev

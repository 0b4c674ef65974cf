#!/usr/bin/env bash
# Installs what is missing, builds Keyvora and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tools/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target keyvora
# Not installed, the program reads its images and settings from the working directory.
cd resources
exec ../build/dev/src/keyvora

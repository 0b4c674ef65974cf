#!/usr/bin/env bash
# Measures Keyvora's start-up on a virtual X display: time from process start to the first painted
# main window and resident memory, over several starts.
#
#   bench/startup/run.sh [build folder] [runs]     (default: build/release, 11 starts)
#
# Builds the probe and the harness in that folder (configure it first, e.g. cmake --preset
# release), then runs them under Xvfb at 1920x1080 in a D-Bus session of their own, with the
# repository's resources/ as the working folder, as run.sh starts the program.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build="${1:-build/release}"
runs="${2:-11}"
if ! log="$(cmake --build "$build" --target keyvora_startup_harness keyvora_startup_probe 2>&1)"; then
  echo "$log" | tail -30 >&2
  echo "startup: build failed" >&2
  exit 1
fi
harness="$build/bench/startup/keyvora_startup_harness"
probe="$build/bench/startup/keyvora_startup_probe"
unset QT_QPA_PLATFORM  # a real X display, not the offscreen platform
# A desktop session has a session bus; without one, Qt's D-Bus clients try to start one at every
# start, which no user's machine does.
session=()
if command -v dbus-run-session >/dev/null; then
  session=(dbus-run-session --)
fi
exec "${session[@]}" xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  "$harness" "$probe" resources "$runs"

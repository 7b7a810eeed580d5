#!/usr/bin/env bash
# Starts the desktop application; without a display there is nothing to show a window on.
set -euo pipefail
build=${1:-build}
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$build/src/app/veltrano"
fi
echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty): the window cannot be shown here."
echo "Start it under a display, e.g.: xvfb-run $build/src/app/veltrano"

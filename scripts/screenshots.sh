#!/usr/bin/env bash
# Retakes docs/app-*.png and docs/calibration.png: the main window on the sample survey
# after the load, after "Done" and after "Plot Contour", the delimited text column choice
# and the Model Calibration window. Uses xvfb-run when there is no display.
set -euo pipefail
build=${1:-build}
cmake --build "$build" -j 2 --target veltrano-cli veltrano-screenshots
survey="$(cd "$build" && pwd)/sample/survey"
[[ -f "$survey/drive.klf" ]] || "$build/src/cli/veltrano-cli" simulate --kind gps --out "$survey"
run=("$build/src/app/veltrano-screenshots" "$survey" docs)
if [[ -z "${DISPLAY:-}" ]]; then run=(xvfb-run -s "-screen 0 1600x1000x24" "${run[@]}"); fi
"${run[@]}"
for f in docs/app-raw.png docs/app-done.png docs/app-contour.png docs/app-csv-columns.png docs/calibration.png; do
  convert "$f" -colors 256 "PNG8:$f"
done

#!/usr/bin/env bash
# Starts the desktop application on the sample survey, which is simulated and analysed
# first when it is missing. Without a display the batch program does the tool's main job
# instead: the sample survey is simulated and analysed inside the build folder.
set -euo pipefail
build=${1:-build}
cli="$build/src/cli/veltrano-cli"
sample="$(cd "$build" && pwd)/sample"
survey="$sample/survey"
results="$sample/results"

if [[ ! -x "$cli" ]]; then
  echo "run.sh: $cli is missing; build it first (make build)" >&2
  exit 1
fi

analyse_sample() {
  "$cli" simulate --kind gps --out "$survey"
  echo
  echo "\$ veltrano-cli analyse drive.klf --map town.gpf --unit metres ..."
  "$cli" analyse "$survey/drive.klf" --map "$survey/town.gpf" --unit metres \
    --workspace "$results/survey.vws" --table "$results/table.txt" \
    --coverage-csv "$results/coverage.csv" --summary "$results/summary.json" --report
}

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  if [[ ! -f "$results/survey.vws" ]]; then
    echo "Preparing the sample survey (first start) ..."
    analyse_sample
  fi
  exec "$build/src/app/veltrano" "$results/survey.vws"
fi

echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty): running the sample analysis"
echo "with the batch program instead. (For the window: xvfb-run $build/src/app/veltrano)"
echo
analyse_sample
echo
echo "The simulation's true transmitters are in $survey/truth.json."
echo "Open the workspace later with: $cli open $results/survey.vws --report"

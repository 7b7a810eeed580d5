#!/usr/bin/env bash
# compare-batch-outputs.sh OLD_CLI NEW_CLI
#
# Runs two builds of veltrano-cli on the same simulated surveys (every `simulate` kind, small
# scale) with every output the batch program writes, and compares the outputs byte for byte.
# A refactoring keeps them identical. Exit status 0 when every output is identical, 1 when
# any differs (the differing files are listed), 2 on a usage or set-up error.
#
# Both builds run in the same folder, one after the other, so the paths written into the
# outputs are the same. The clock is frozen with faketime (Debian package "faketime",
# `scripts/install-deps.sh compare`): the KML, the report and the workspace carry the time
# of the run, and GDAL stamps the GeoPackage's contents table with it. With the clock frozen
# the GeoTIFF and the GeoPackage are compared whole, byte for byte, like the other files.
#
# The report's style sheet and logo come from a data folder beside each program
# (../share/veltrano or ../../share/veltrano); OLD_DATA_DIR / NEW_DATA_DIR name one
# explicitly, and a program with none beside it uses the other's.
# KEEP=1 keeps the work folder (its path is printed) for a closer look.
set -uo pipefail

usage() {
  echo "usage: $0 OLD_CLI NEW_CLI" >&2
  exit 2
}
[[ $# -eq 2 ]] || usage
old_cli=$(realpath "$1" 2>/dev/null) || usage
new_cli=$(realpath "$2" 2>/dev/null) || usage
for cli in "$old_cli" "$new_cli"; do
  [[ -x "$cli" ]] || { echo "$0: $cli is not a program" >&2; exit 2; }
done
command -v faketime >/dev/null || {
  echo "$0: faketime is missing (scripts/install-deps.sh compare)" >&2
  exit 2
}
command -v python3 >/dev/null || { echo "$0: python3 is missing" >&2; exit 2; }

data_dir_of() {
  local bin
  bin=$(dirname "$1")
  for candidate in "$bin/../share/veltrano" "$bin/../../share/veltrano"; do
    [[ -f "$candidate/report.css" ]] && { realpath "$candidate"; return; }
  done
}
old_data=${OLD_DATA_DIR:-$(data_dir_of "$old_cli")}
new_data=${NEW_DATA_DIR:-$(data_dir_of "$new_cli")}
old_data=${old_data:-$new_data}
new_data=${new_data:-$old_data}
[[ -n "$old_data" ]] || { echo "$0: no data folder (share/veltrano) for either program" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-batch.XXXXXX")
[[ "${KEEP:-0}" == 1 ]] && echo "work folder: $work" || trap 'rm -rf "$work"' EXIT
run="$work/run"  # both programs write here, so the paths inside the outputs agree

export LC_ALL=C TZ=UTC QT_QPA_PLATFORM=offscreen
export FAKETIME_DONT_FAKE_MONOTONIC=1  # timed waits between threads keep a running clock
frozen="2024-05-06 07:08:09"

# cli LABEL ARGS...: runs the labelled program in $run with the frozen clock; its standard
# output, error output and exit status are outputs too.
cli() {
  local label=$1 program data
  shift
  if [[ $label == old ]]; then program=$old_cli data=$old_data; else program=$new_cli data=$new_data; fi
  (cd "$run" && VELTRANO_DATA_DIR="$data" faketime -f "$frozen" "$program" "$@" >stdout.txt 2>stderr.txt
   echo $? >status.txt)
}

# keep LABEL CASE: moves what the run wrote to the label's folder for the case.
keep() {
  mkdir -p "$work/$1"
  mv "$run/out" "$work/$1/$2"
  mv "$run/stdout.txt" "$run/stderr.txt" "$run/status.txt" "$work/$1/$2/"
}

# The --position options for a survey whose stations the map run does not locate: each
# simulated transmitter's true position on the station nearest in frequency.
positions() {
  local survey=$1 first=$2 unit=$3
  python3 - "$survey/truth.json" "$first" "$unit" <<'EOF'
import json, sys
truth = json.load(open(sys.argv[1]))
first = json.load(open(sys.argv[2]))
unit = 0.3048 if sys.argv[3] == "feet" else 1.0
for tx in truth["transmitters"]:
    st = min(first["stations"], key=lambda s: abs(s["frequencyMHz"] - tx["frequencyMHz"]))
    print("--position")
    print("%d:%.4f,%.4f" % (st["index"], tx["y"] / unit, tx["x"] / unit))
EOF
}

# analyse_case CASE KIND LOGS MAP UNIT GPS: one survey through both programs.
analyse_case() {
  local case=$1 kind=$2 logs=$3 map=$4 unit=$5 gps=$6
  local survey="$work/survey-$kind" args=() log
  for log in $logs; do args+=("$survey/$log"); done
  [[ -n $map ]] && args+=(--map "$survey/$map")
  args+=(--unit "$unit" -q)
  if [[ $kind == csd || $kind == mixed ]]; then
    # Map runs locate nothing: a first look learns the stations' indices, then the user
    # gives the positions.
    mkdir -p "$run/out"
    cli old analyse "${args[@]}" --no-coverage --summary "$run/out/first.json"
    mapfile -t more < <(positions "$survey" "$run/out/first.json" "$unit")
    rm -rf "$run/out" "$run"/*.txt
    args+=("${more[@]}")
  fi
  args+=(--reliability all:-100:100 --radius-for 0:-95:0.9
         --workspace out/survey.vws --table out/table.txt --coverage-csv out/coverage.csv
         --summary out/summary.json --report --plots out/plots
         --graph-bmp out/graph.bmp --html-report out/report/report.htm
         --notes "first file" --antenna 0:30:2.15:12:90
         --image out/graph.png --image-size 640x480 --view x-grid,y-grid,legend,station-coverage,colour-path
         --geotiff out/coverage.tif --geotiff-stations all --gpkg out/results.gpkg)
  [[ $gps == 1 ]] && args+=(--kml out/overlay.kml --kml-name "Overlay" --kml-description "A drive")
  local label
  for label in old new; do
    mkdir -p "$run/out"
    cli $label analyse "${args[@]}"
    # The saved workspace again, as File Open reads it.
    if [[ -f "$run/out/survey.vws" ]]; then
      mkdir -p "$run/reopen"
      mv "$run/stdout.txt" "$run/out/analyse-stdout.txt"
      mv "$run/stderr.txt" "$run/out/analyse-stderr.txt"
      mv "$run/status.txt" "$run/out/analyse-status.txt"
      cli $label open out/survey.vws --table reopen/table.txt --summary reopen/summary.json \
        --image reopen/graph.bmp --report
      mv "$run/reopen" "$run/out/reopen"
    fi
    keep $label "$case"
  done
}

for kind in gps csd mixed tlf csv; do
  # simulate writes the survey: its files are outputs too.
  for label in old new; do
    mkdir -p "$run"
    cli $label simulate --kind "$kind" --out out --seed 7 --scale small
    keep $label "simulate-$kind"
  done
  cp -r "$work/old/simulate-$kind" "$work/survey-$kind"
done

analyse_case gps gps drive.klf town.gpf metres 1
analyse_case csd csd walk.csd floor.bpf metres 0
analyse_case mixed mixed "drive.klf walk.csd" campus.dpf feet 0
analyse_case tlf tlf drive.tlf "" metres 1
analyse_case csv-long csv drive.csv town.gpf metres 1
analyse_case csv-wide csv drive-wide.csv town.gpf metres 1
analyse_case csv-semicolon csv drive-semicolon.csv town.gpf metres 1

# Byte for byte: every file either program wrote.
differ=0 same=0
while IFS= read -r file; do
  if [[ ! -f "$work/old/$file" || ! -f "$work/new/$file" ]]; then
    echo "only one program wrote: $file"
    differ=$((differ + 1))
  elif cmp -s "$work/old/$file" "$work/new/$file"; then
    same=$((same + 1))
  else
    echo "differs: $file"
    differ=$((differ + 1))
  fi
done < <( (cd "$work/old" && find . -type f; cd "$work/new" && find . -type f) | sed 's|^\./||' | sort -u)

# Runs that failed make few files: say so, so that "identical" is not mistaken for "tested".
failed=$(grep -L '^0$' "$work"/old/*/status.txt "$work"/old/*/analyse-status.txt 2>/dev/null | wc -l)
echo "$same files identical, $differ differ; $failed run(s) of the old program exited non-zero"
[[ $differ -eq 0 ]] && echo "all identical"
[[ $differ -eq 0 ]]

#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a short while.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
shopt -s nullglob
for f in "$build"/fuzz/fuzz_*; do
  [[ -x "$f" ]] || continue
  echo "== $(basename "$f") for ${seconds}s"
  corpus="$build/corpus/$(basename "$f")"
  mkdir -p "$corpus"
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus"
done

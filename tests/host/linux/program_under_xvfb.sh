#!/bin/sh
# The real program against the demo backend under Xvfb on a 1280 x 1024 screen: its window is
# 400 x 760, and a screenshot of it is taken.
#   program_under_xvfb.sh <program> <backend server> <window probe> <screenshot path>
set -eu
program=$1 backend=$2 probe=$3 shot=$4
command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed (scripts/setup)"; exit 0; }
work=$(mktemp -d)
pids=""
cleanup() {
  status=$?
  if [ $status -ne 0 ]; then
    for log in backend program; do
      [ -f "$work/$log.log" ] && { echo "--- $log log"; cat "$work/$log.log"; }
    done
  fi
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  for p in $pids; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

. "${0%/*}/../../support/program_under_xvfb.sh"
start_backend_and_display
start_program
mkdir -p "$(dirname "$shot")"
# The probe is only a camera: leaks of the display libraries at its exit are not the program's.
size=$(ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$probe" --title Orvanta --expect 400x760 \
  --out "$shot")
echo "window $size, screenshot $shot"
[ "$size" = "400x760" ] && [ -s "$shot" ]

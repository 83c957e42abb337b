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
  rm -rf "$work"
}
trap cleanup EXIT

"$backend" --port 0 --ca-file "$work/ca.pem" >"$work/backend.log" 2>&1 &
pids="$pids $!"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids="$pids $!"
i=0
while ! grep -q 'https://' "$work/backend.log" 2>/dev/null || [ ! -s "$work/display" ]; do
  i=$((i + 1)); [ $i -lt 200 ] || { echo "backend or Xvfb did not start"; exit 1; }
  sleep 0.05
done
origin=$(grep -o 'https://127.0.0.1:[0-9]*' "$work/backend.log")
export DISPLAY=":$(head -n1 "$work/display")"
# The test run may ask for the offscreen platform: this program needs the display.
unset QT_QPA_PLATFORM
# Under AddressSanitizer: libxkbcommon (Qt's xcb platform) reads counted strings with strndup,
# which the strict string checks take for an overflow.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local" \
  ORVANTA_EXTRA_CA_FILE="$work/ca.pem" ORVANTA_CONFIG_HOST="$origin" \
  "$program" >"$work/program.log" 2>&1 &
pids="$pids $!"
mkdir -p "$(dirname "$shot")"
# The probe is only a camera: leaks of the display libraries at its exit are not the program's.
size=$(ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$probe" --title Orvanta --expect 400x760 \
  --out "$shot")
echo "window $size, screenshot $shot"
[ "$size" = "400x760" ] && [ -s "$shot" ]

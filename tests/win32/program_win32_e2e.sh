#!/bin/sh
# The whole Windows program under wine with a display of its own (Xvfb), against the demo
# backend on loopback (its certificate authority trusted through the loopback-only setting):
# Orvanta.exe starts from another working folder, shows the sign-in screen (a picture of it is
# saved), is signed in as "demo"/"demo" by typing into that screen and reaches home. The program
# writes its visible texts to a dump file (ORVANTA_UI_DUMP_FILE).
#   program_win32_e2e.sh <wine-run> <Orvanta.exe> <backend server> <window probe> <picture dir>
# The backend and the window probe are Linux programs of the native build.
set -eu
wine_run=$1 program=$2 backend=$3 probe=$4 pictures=$5
command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed (scripts/setup)"; exit 0; }
command -v xdotool >/dev/null || { echo "SKIPPED: xdotool is not installed (scripts/setup)"; exit 0; }
for tool in "$backend" "$probe"; do
  [ -x "$tool" ] || { echo "SKIPPED: $tool is missing: build the native build first"; exit 0; }
done
work=$(mktemp -d)
pids=""
cleanup() {
  status=$?
  if [ $status -ne 0 ]; then
    for log in backend program; do
      [ -f "$work/$log.log" ] && { echo "--- $log"; tail -n 60 "$work/$log.log"; }
    done
    [ -f "$work/ui.txt" ] && { echo "--- last dump"; cat "$work/ui.txt"; }
  fi
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
. "${0%/*}/../support/program_under_xvfb.sh"
. "${0%/*}/../support/drive_program.sh"
# Wine makes its prefix before the program starts.
wait_seconds=120
shot() {
  mkdir -p "$pictures"
  "$probe" --title Orvanta --out "$pictures/win32_$1.png" >/dev/null || echo "no picture of $1"
}
start_backend_and_display
mkdir -p "$work/elsewhere"
# Unix paths as wine sees them (drive Z: is the root).
# The runner itself is the process stopped at the end: it ends wine's processes as it goes.
(cd "$work/elsewhere" &&
  exec env ORVANTA_WINE_DISPLAY="$DISPLAY" ORVANTA_UI_DUMP_FILE="Z:$work/ui.txt" \
    ORVANTA_EXTRA_CA_FILE="Z:$work/ca.pem" ORVANTA_CONFIG_HOST="$origin" \
    "$wine_run" "$program" >"$work/program.log" 2>&1) &
program_pid=$!
pids="$pids $program_pid"

sign_in_by_typing
echo "signed in as demo against $origin (pictures: $pictures/win32_*.png)"

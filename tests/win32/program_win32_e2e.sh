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
fail() { echo "FAILED: $*"; exit 1; }

program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
. "${0%/*}/../support/program_under_xvfb.sh"
start_backend_and_display
mkdir -p "$work/elsewhere"
# Unix paths as wine sees them (drive Z: is the root).
(cd "$work/elsewhere" &&
  ORVANTA_WINE_DISPLAY="$DISPLAY" ORVANTA_UI_DUMP_FILE="Z:$work/ui.txt" \
    ORVANTA_EXTRA_CA_FILE="Z:$work/ca.pem" ORVANTA_CONFIG_HOST="$origin" \
    "$wine_run" "$program" >"$work/program.log" 2>&1) &
program_pid=$!
pids="$pids $program_pid"

# Waits (at most 120 s: wine makes its prefix first) until a line of the dump matches.
wait_for() {
  i=0
  until [ -f "$work/ui.txt" ] && grep -Eq "$1" "$work/ui.txt"; do
    i=$((i + 1)); [ $i -lt 1200 ] || fail "$2"
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended while waiting: $2"
    sleep 0.1
  done
}
text_of() { awk -F '\t' -v n="$1" '$1 == n { print $3; exit }' "$work/ui.txt"; }
click() {
  geometry=$(awk -F '\t' -v n="$1" '$1 == n { print $2; exit }' "$work/ui.txt")
  [ -n "$geometry" ] || fail "no view named $1"
  x=$(echo "$geometry" | cut -d, -f1) y=$(echo "$geometry" | cut -d, -f2)
  w=$(echo "$geometry" | cut -d, -f3) h=$(echo "$geometry" | cut -d, -f4)
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click 1
}
shot() {
  mkdir -p "$pictures"
  "$probe" --title Orvanta --out "$pictures/win32_$1.png" >/dev/null ||
    echo "no picture of $1"
}

wait_for '^SignInScreen	' "the sign-in screen did not open"
wait_for '^signInUsername	' "no user-name field"
window=$(xdotool search --sync --name '^Orvanta$' | tail -n1)
[ -n "$window" ] || fail "no window named Orvanta"
shot 1_sign_in
echo "the sign-in screen is shown (picture: $pictures/win32_1_sign_in.png)"

click signInUsername
xdotool type --delay 30 demo
click signInPassword
xdotool type --delay 30 demo
wait_for '^signInPassword	.*	\*\*\*\*$' "the password was not typed (masked)"
[ "$(text_of signInUsername)" = "demo" ] || fail "the user name was not typed"
click signInButton
wait_for '^(HomeScreen|placeholder:/HOME_ROUTE)	' "home did not open after signing in"
shot 2_home
echo "signed in as demo against $origin (picture: $pictures/win32_2_home.png)"

#!/bin/sh
# The whole Windows program under wine with a display of its own (Xvfb), against the demo
# backend on loopback (its certificate authority trusted through the loopback-only setting):
# Orvanta.exe starts from another working folder, shows the sign-in screen (a picture of it is
# saved), is signed in as "demo"/"demo" by typing into that screen and reaches home. The program
# writes its visible texts to a dump file (ORVANTA_UI_DUMP_FILE).
# Given the stand-in libxray.dll, and where a network namespace can be made, it then connects
# through the Xray road: the whole run moves into a namespace of its own, the program runs from
# a copy of its folder with the stand-in beside it, and this script plays the tunnel driver,
# adding the adapter "Orvanta" once the core has started. The program must report the states 3
# and 31 and show a ticking connected time; a disconnect reports 41 and leaves no tunnel.conf.
#   program_win32_e2e.sh <wine-run> <Orvanta.exe> <backend server> <window probe> <picture dir>
#                        [<stand-in libxray.dll>]
# The backend and the window probe are Linux programs of the native build.
set -eu
if [ "${1:-}" = "--in-netns" ]; then
  shift
  ip link set lo up
  in_netns=true
else
  in_netns=false
fi
wine_run=$1 program=$2 backend=$3 probe=$4 pictures=$5 standin=${6:-}
command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed (scripts/setup)"; exit 0; }
command -v xdotool >/dev/null || { echo "SKIPPED: xdotool is not installed (scripts/setup)"; exit 0; }
for tool in "$backend" "$probe"; do
  [ -x "$tool" ] || {
    echo "FAILED: $tool is missing: build it in the native build first" \
      "(cmake --build build --target orvanta_test_backend_server window_probe; scripts/test win32 does)"
    exit 1
  }
done
if [ -n "$standin" ] && ! $in_netns; then
  if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null && command -v ip >/dev/null; then
    exec unshare -n sh "$0" --in-netns "$@"
  fi
  echo "the connect through the Xray road is left out: it needs root, network namespaces and ip(8)"
  standin=""
fi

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
  # The runner ends wine's processes as it goes; the prefix it made lies in $work.
  for p in $pids; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
if [ -n "$standin" ]; then
  # The program's folder as shipped, with the stand-in core where the real one would lie.
  cp -r "$(dirname "$program")" "$work/program"
  cp "$standin" "$work/program/libxray.dll"
  program="$work/program/$(basename "$program")"
  mkdir "$work/marker"
fi
. "${0%/*}/../support/program_under_xvfb.sh"
. "${0%/*}/../support/drive_program.sh"
# Wine makes its prefix before the program starts.
wait_seconds=120
# A picture of a step, its texts measured as the Linux walk measures them: every text the dump
# places on the screen against the colour the picture shows behind it. A dump that places none
# measures nothing, and fails; the texts under 4.5:1 are the walk's to judge, and are listed.
shot() {
  mkdir -p "$pictures"
  rc=0
  measured=$("$probe" --title Orvanta --wait-ms 5000 --labels "$work/ui.txt" \
    --out "$pictures/win32_$1.png") || rc=$?
  [ $rc -eq 0 ] || [ $rc -eq 3 ] || fail "$1: no picture: $measured"
  case $(echo "$measured" | tail -n1) in
    "0 texts"*) fail "$1: the dump places no text on the screen" ;;
  esac
  echo "$measured" | grep '^LOW CONTRAST' | sed "s/^/$1: /" || true
  echo "$1: $(echo "$measured" | tail -n1)"
}
start_backend_and_display
mkdir -p "$work/elsewhere"
# Unix paths as wine sees them (drive Z: is the root). The wine prefix goes into $work.
# The runner itself is the process stopped at the end: it ends wine's processes as it goes.
(cd "$work/elsewhere" &&
  exec env TMPDIR="$work" ORVANTA_WINE_HOMES="$work" ORVANTA_WINE_DISPLAY="$DISPLAY" \
    ORVANTA_UI_DUMP_FILE="Z:$work/ui.txt" ORVANTA_EXTRA_CA_FILE="Z:$work/ca.pem" ORVANTA_CONFIG_HOST="$origin" \
    ORVANTA_XRAY_STANDIN_FOLLOW_CONFIG=1 ORVANTA_XRAY_STANDIN_MARKER="$work/marker" \
    "$wine_run" "$program" >"$work/program.log" 2>&1) &
program_pid=$!
pids="$pids $program_pid"

sign_in_by_typing
echo "signed in as demo against $origin (pictures: $pictures/win32_*.png)"
# The program's boxes lie in the wine prefix's own Documents, none in the user's home.
[ -n "$(find "$work" -name '*.box' 2>/dev/null | head -n1)" ] ||
  fail "no box in the wine prefix's Documents: the program wrote them elsewhere"
[ -n "$standin" ] || exit 0

# The log line of a state the tunnel channel sent to the application (wine may end it in CR).
reported() { grep -Eq "emit state $1([^0-9]|\$)" "$work/program.log"; }
time_shown='^connectedTimeText	[^	]*	[^	]'
time_moved_on() { [ "$(text_of connectedTimeText)" != "$first" ]; }
time_gone() { ! dump_has "$time_shown"; }

click connectButton
wait_until "the core was not started" test -e "$work/marker/waiting"
ip link add Orvanta type veth peer name orvanta-peer
ip addr add 10.213.0.1/24 dev Orvanta
ip link set orvanta-peer up
ip link set Orvanta up
wait_until "no state 3 (the core's SOCKS port answered)" reported 3
wait_until "no state 31 (the adapter is up)" reported 31
wait_for "$time_shown" "no connected time shown"
first=$(text_of connectedTimeText)
wait_until "the connected time does not tick (stays $first)" time_moved_on
shot 4_connected
echo "connected through the Xray road: states 3 and 31, time $first then $(text_of connectedTimeText)"
# The core's configuration lies in the administrators' folder, none in the user's.
[ -n "$(find "$work" -path '*/ProgramData/Orvanta/tunnel.conf' 2>/dev/null | head -n1)" ] ||
  fail "no tunnel.conf in ProgramData\\Orvanta while connected"
[ -z "$(find "$work" -path '*/AppData/Local/Orvanta/tunnel.conf' 2>/dev/null | head -n1)" ] ||
  fail "a tunnel.conf in the user's AppData\\Local\\Orvanta"

click connectButton
wait_until "no state 41 after the disconnect" reported 41
wait_until "the connected time is still shown" time_gone
shot 5_disconnected
config=$(find "$work" -path '*/Orvanta/tunnel.conf' 2>/dev/null | head -n1)
[ -z "$config" ] || fail "the disconnect left $config"
echo "disconnected: state 41, no tunnel.conf left"

#!/bin/sh
# The whole Windows program under wine with a display of its own (Xvfb), against the demo
# backend on loopback (its certificate authority trusted through the loopback-only setting):
# Orvanta.exe starts from another working folder, shows the sign-in screen (a picture of it is
# saved), is signed in as "demo"/"demo" by typing into that screen and reaches home. The program
# writes its visible texts to a dump file (ORVANTA_UI_DUMP_FILE).
# Each protocol is then taken from a copy of the program's folder as shipped, which holds none of
# the outside components: an AmneziaWG, an OpenVPN and a Cloak connect, and an Xray one, are
# each refused at once with the message naming the file the protocol lacks, in the program's
# language (nothing is started, no state is sent). With the stand-in openvpn.exe put beside the
# program, the OpenVPN protocol connects (states 3 and 31, a ticking time) and disconnects (41).
# Given the stand-in libxray.dll, and where a network namespace can be made, it then connects
# through the Xray protocol: the whole run moves into a namespace of its own, the program runs from
# a copy of its folder with the stand-in beside it, and this script plays the tunnel driver,
# adding the adapter "Orvanta" once the core has started. The program must report the states 3
# and 31 and show a ticking connected time; a disconnect reports 41 and leaves no tunnel.conf.
#   program_win32_e2e.sh <wine-run> <Orvanta.exe> <backend server> <window probe> <picture dir>
#                        <stand-in openvpn.exe> [<stand-in libxray.dll>]
# The backend and the window probe are Linux programs of the native build.
set -eu
if [ "${1:-}" = "--in-netns" ]; then
  shift
  ip link set lo up
  in_netns=true
else
  in_netns=false
fi
wine_run=$1 program=$2 backend=$3 probe=$4 pictures=$5 openvpn_standin=$6 standin=${7:-}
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
  echo "the connect through the Xray protocol is left out: it needs root, network namespaces and ip(8)"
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
# The program's folder as shipped; the stand-ins go where the real components would lie.
cp -r "$(dirname "$program")" "$work/program"
program="$work/program/$(basename "$program")"
mkdir "$work/marker"
for component in libxray.dll tunnel.dll wintun.dll openvpn.exe ck-client.exe; do
  [ ! -e "$work/program/$component" ] || { echo "FAILED: the build put $component beside the program"; exit 1; }
done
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

# The log line of a state the tunnel channel sent to the application (wine may end it in CR).
reported() { grep -Eq "emit state $1([^0-9]|\$)" "$work/program.log"; }
time_shown='^connectedTimeText	[^	]*	[^	]'
time_moved_on() { [ "$(text_of connectedTimeText)" != "$first" ]; }
time_gone() { ! dump_has "$time_shown"; }
# Every connect that starts anything sends 3 first; late 41s of an earlier protocol do not count.
states_sent() { grep -Ec "emit state 3([^0-9]|\$)" "$work/program.log" || true; }
toast_gone() { ! dump_has '^toastText	'; }

# Clicks the view named $1 whose text is $2.
click_text() {
  wait_for "^$1	[^	]*	$2(	|\$)" "no $1 reading $2"
  geometry=$(awk -F '\t' -v n="$1" -v t="$2" '$1 == n && $3 == t { print $2; exit }' "$work/ui.txt")
  x=$(echo "$geometry" | cut -d, -f1) y=$(echo "$geometry" | cut -d, -f2)
  w=$(echo "$geometry" | cut -d, -f3) h=$(echo "$geometry" | cut -d, -f4)
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click 1
}
# Picks the protocol $1 on its screen; home then shows its first server.
pick_protocol() {
  click selectedProtocolName
  wait_for '^ProtocolScreen	' "the protocols did not open"
  click_text protocolName "$1"
  wait_for "^selectedProtocolName	[^	]*	$(echo "$1" | tr a-z A-Z)(	|\$)" "home does not show $1"
}
# Picks the server $2 of the second country of the protocol's server list, named $1.
pick_second_country_server() {
  click selectedServerName
  wait_for '^serverName	' "the servers did not open"
  geometry=$(awk -F '\t' '$1 == "groupTitle" { n++; if (n == 2) { print $2; exit } }' "$work/ui.txt")
  [ -n "$geometry" ] || fail "no second country"
  x=$(echo "$geometry" | cut -d, -f1) y=$(echo "$geometry" | cut -d, -f2)
  w=$(echo "$geometry" | cut -d, -f3) h=$(echo "$geometry" | cut -d, -f4)
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click 1
  click "serverRow_$2"
  # Home joins the words of a server's name with no-break spaces.
  name=$(echo "$1" | tr a-z A-Z | sed "s/ /( |$(printf '\302\240'))/g")
  wait_for "^selectedServerName	[^	]*	.*$name" "home does not show $1"
}
# The message a user reads for the missing components $1 (one file, or several joined by ", "),
# from the program's own table of the language it starts in (Persian).
missing_message() {
  python3 -c 'import json, sys; key = "componentsMissing" if ", " in sys.argv[2] else "componentMissing"; print(json.load(open(sys.argv[1], encoding="utf-8"))[key].replace("{}", sys.argv[2]))' \
    "$work/program/data/assets/languages/fa.json" "$1"
}
# A connect refused for the missing file $1: its message at once, no state, nothing started.
refused_for() {
  before=$(states_sent)
  wait_until "a message is still shown" toast_gone
  click connectButton
  expected=$(missing_message "$1")
  wait_for '^toastText	' "no message after the connect that lacks $1"
  [ "$(text_of toastText)" = "$expected" ] ||
    fail "the message reads '$(text_of toastText)', not '$expected'"
  grep -qE "connect refused: $1 (is|are) missing from the program folder" "$work/program.log" ||
    fail "the log does not say $1 is missing"
  [ "$(states_sent)" = "$before" ] || fail "the connect that lacks $1 started (state 3)"
  [ -z "$(find "$work" -name tunnel.conf 2>/dev/null | head -n1)" ] ||
    fail "the connect that lacks $1 wrote tunnel.conf"
  shot "$2"
  echo "refused for the missing $1: '$expected'"
}

pick_protocol AmneziaWG
refused_for 'tunnel.dll, wintun.dll' protocol_awg_missing
pick_protocol OpenVPN
refused_for openvpn.exe protocol_openvpn_missing
# With openvpn.exe there, the Cloak server still lacks its client.
cp "$openvpn_standin" "$work/program/openvpn.exe"
pick_second_country_server "Amsterdam OpenVPN Cloak" s5
refused_for ck-client.exe protocol_cloak_missing
# The OpenVPN protocol with the stand-in openvpn.exe: connects and disconnects.
pick_protocol OpenVPN
wait_until "a message is still shown" toast_gone
click connectButton
wait_until "no state 3 from the OpenVPN protocol" reported 3
wait_until "no state 31 from the OpenVPN protocol" reported 31
wait_for "$time_shown" "no connected time shown on the OpenVPN protocol"
first=$(text_of connectedTimeText)
wait_until "the connected time does not tick (stays $first)" time_moved_on
shot protocol_openvpn_connected
click connectButton
wait_until "no state 41 after the OpenVPN disconnect" reported 41
wait_until "the connected time is still shown" time_gone
echo "connected and disconnected through the OpenVPN protocol with the stand-in openvpn.exe"
pick_protocol V2Ray
refused_for 'libxray.dll, wintun.dll' protocol_xray_missing
[ -n "$standin" ] || exit 0

# The Xray protocol with the stand-in core, and an empty file for the driver library it would load.
cp "$standin" "$work/program/libxray.dll"
: >"$work/program/wintun.dll"
# The monitor's 41 after the OpenVPN protocol must not pass for the Xray protocol's states.
mark=$(wc -l <"$work/program.log")
reported() { tail -n +"$((mark + 1))" "$work/program.log" | grep -Eq "emit state $1([^0-9]|\$)"; }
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
echo "connected through the Xray protocol: states 3 and 31, time $first then $(text_of connectedTimeText)"
# The core's configuration lies in the protected folder of the program's own, none in the user's.
[ -n "$(find "$work" -path '*/program/protected/tunnel.conf' 2>/dev/null | head -n1)" ] ||
  fail "no tunnel.conf in the program's protected folder while connected"
[ -z "$(find "$work" -path '*/AppData/Local/Orvanta/tunnel.conf' 2>/dev/null | head -n1)" ] ||
  fail "a tunnel.conf in the user's AppData\\Local\\Orvanta"

click connectButton
wait_until "no state 41 after the disconnect" reported 41
wait_until "the connected time is still shown" time_gone
shot 5_disconnected
config=$(find "$work" -name tunnel.conf 2>/dev/null | head -n1)
[ -z "$config" ] || fail "the disconnect left $config"
echo "disconnected: state 41, no tunnel.conf left"

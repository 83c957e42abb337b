#!/bin/sh
# The real program against the demo backend under Xvfb, driven from outside as a person would:
# it is signed in as "demo"/"demo" by typing into the sign-in screen, reaches home with the demo
# dashboard's server, and a tap on the connect button goes through the channel to the tunnel
# logic (which has no engines on this system and ends in the failed state). The program writes
# its visible texts to a dump file (ORVANTA_UI_DUMP_FILE); pictures of each step go to
# ORVANTA_SCREENSHOT_DIR when it is set.
#   program_sign_in_e2e.sh <program> <backend server> <window probe> <demo dashboard json>
set -eu
program=$1 backend=$2 probe=$3 dashboard=$4
command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed (scripts/setup)"; exit 0; }
command -v xdotool >/dev/null || { echo "SKIPPED: xdotool is not installed (scripts/setup)"; exit 0; }
work=$(mktemp -d)
pids=""
cleanup() {
  status=$?
  if [ $status -ne 0 ]; then
    for log in backend program dump; do
      [ -f "$work/$log.log" ] && { echo "--- $log"; cat "$work/$log.log"; }
    done
    [ -f "$work/ui.txt" ] && { echo "--- last dump"; cat "$work/ui.txt"; }
  fi
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  for p in $pids; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
. "${0%/*}/../../../../support/program_under_xvfb.sh"
. "${0%/*}/../../../../support/drive_program.sh"
shot() {
  [ -n "${ORVANTA_SCREENSHOT_DIR:-}" ] || return 0
  mkdir -p "$ORVANTA_SCREENSHOT_DIR"
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$probe" --title Orvanta \
    --out "$ORVANTA_SCREENSHOT_DIR/e2e_$1.png" >/dev/null || true
}

start_backend_and_display
start_program ORVANTA_UI_DUMP_FILE="$work/ui.txt"
sign_in_by_typing
if grep -q '^placeholder:/HOME_ROUTE	' "$work/ui.txt"; then
  echo "SKIPPED: signed in and reached home's route, but home is still a placeholder in this build"
  exit 0
fi
# The demo dashboard's only server.
server=$(python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
print([s["name"] for p in d["Services"] for c in p["countries"] for s in c["servers"]][0])' \
  "$dashboard")
# Home writes the name in capitals, with Persian digits in the default language (fa), its Latin
# runs isolated in their own direction (FSI ... PDI) and joined by no-break spaces.
same_server() {
  python3 -c 'import sys
def norm(t):
    t = t.translate({0x6F0 + d: ord("0") + d for d in range(10)} | {c: None for c in range(0x2066, 0x206A)})
    return t.replace("\u00a0", " ").upper().strip()
sys.exit(0 if norm(sys.argv[1]) == norm(sys.argv[2]) else 1)' "$1" "$server"
}
i=0
until same_server "$(text_of selectedServerName)"; do
  i=$((i + 1)); [ $i -lt 300 ] || fail "home shows \"$(text_of selectedServerName)\", not the server $server"
  sleep 0.1
done
wait_for '^connectButton	' "no connect button on home"
shot 4_home_server
[ "$(text_of vpnStatus)" = "INITIAL" ] || fail "the tunnel is not idle before the tap: $(text_of vpnStatus)"
cp "$work/ui.txt" "$work/before_tap.txt"

click connectButton
# The tunnel logic has no engines here: the connect it was handed ends in state 32, which comes
# back over the channel and turns the status to failed.
i=0
seen=""
until [ "$(text_of vpnStatus)" = "FAILED" ]; do
  status=$(text_of vpnStatus)
  case " $seen " in *" $status "*) ;; *) seen="$seen $status" ;; esac
  i=$((i + 1)); [ $i -lt 300 ] || fail "the connect did not end failed (status: $status)"
  sleep 0.1
done
echo "status after the tap:$seen FAILED"
shot 5_connect_failed
# What the application told the person (a toast, when one is shown): texts new since the tap.
awk -F '\t' 'NR == FNR { old[$3] = 1; next } $1 != "vpnStatus" && $3 != "" && !($3 in old) { print "  shows: " $3 }' \
  "$work/before_tap.txt" "$work/ui.txt"
echo "signed in as demo, home shows $server, the connect went through the channel and failed"

#!/bin/sh
# Runs a Windows test under wine with a display of its own (Xvfb), for tests that make windows.
#   run_with_xvfb.sh <wine-run> <test.exe>
set -eu
command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed (scripts/setup)"; exit 0; }
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
# Xvfb ends with the run, also when a signal ends it.
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb || true; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
# Until Xvfb is up or has ended; the bound is generous for a loaded machine.
i=0
while [ ! -s "$work/display" ]; do
  kill -0 $xvfb 2>/dev/null || { echo "Xvfb ended as it started"; exit 1; }
  i=$((i + 1)); [ $i -lt 1200 ] || { echo "Xvfb did not start"; exit 1; }
  sleep 0.05
done
ORVANTA_WINE_DISPLAY=":$(head -n1 "$work/display")" "$1" "$2"

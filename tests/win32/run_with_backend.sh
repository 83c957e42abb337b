#!/bin/sh
# Runs a Windows test under wine against the demo backend on loopback (a Linux program of the
# native build). The test finds the backend's address in ORVANTA_TEST_ORIGIN, its authority in
# ORVANTA_EXTRA_CA_FILE and an unrelated authority in ORVANTA_TEST_STRANGER_CA_FILE.
#   run_with_backend.sh <wine-run> <test.exe> <backend server>
set -eu
wine_run=$1 test_exe=$2 backend=$3
[ -x "$backend" ] || { echo "SKIPPED: $backend is missing: build the native build first"; exit 0; }
command -v openssl >/dev/null || { echo "SKIPPED: openssl(1) is not installed"; exit 0; }
work=$(mktemp -d)
"$backend" --port 0 --ca-file "$work/ca.pem" >"$work/backend.log" 2>&1 &
backend_pid=$!
# The backend ends with the run, also when a signal ends it.
trap 'kill $backend_pid 2>/dev/null || true; wait $backend_pid || true; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj /CN=stranger -keyout "$work/stranger.key" -out "$work/stranger.pem" 2>/dev/null
# Until the backend is up or has ended; the bound is generous for a loaded machine.
i=0
until grep -q 'https://' "$work/backend.log" 2>/dev/null; do
  kill -0 $backend_pid 2>/dev/null || { cat "$work/backend.log"; echo "the backend ended as it started"; exit 1; }
  i=$((i + 1)); [ $i -lt 1200 ] || { cat "$work/backend.log"; echo "the backend did not start"; exit 1; }
  sleep 0.05
done
# Unix paths as wine sees them (drive Z: is the root).
ORVANTA_TEST_ORIGIN=$(grep -o 'https://127.0.0.1:[0-9]*' "$work/backend.log") \
  ORVANTA_EXTRA_CA_FILE="Z:$work/ca.pem" ORVANTA_TEST_STRANGER_CA_FILE="Z:$work/stranger.pem" \
  "$wine_run" "$test_exe"

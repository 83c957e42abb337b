#!/bin/sh
# Checks that the wine runner fails a GoogleTest program that dies part-way through its tests,
# even when wine reports a clean exit code, and passes one that runs to its summary.
#   wine_run_test.sh <wine-run> <wine_run_probe.exe>
set -u
wine_run=$1 probe=$2
status=0
for case in ":0" "crash:1" "exit0:1"; do
  mode=${case%%:*} want=${case##*:}
  ORVANTA_PROBE_END=$mode "$wine_run" "$probe" >/dev/null 2>&1
  rc=$?
  got=0; [ "$rc" -eq 0 ] || got=1
  if [ "$got" -eq "$want" ]; then
    echo "ok: ending '${mode:-none}' gives exit code $rc"
  else
    echo "FAILED: ending '${mode:-none}' gives exit code $rc"
    status=1
  fi
done
exit $status

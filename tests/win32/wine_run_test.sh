#!/bin/sh
# Checks that the wine runner fails a GoogleTest program that dies part-way through its tests,
# even when wine reports a clean exit code, and passes one that runs to its summary; and that a
# run leaves nothing in the temporary folder (wine keeps its server's folder there), whether the
# program passed, failed or the run was stopped from outside.
#   wine_run_test.sh <wine-run> <wine_run_probe.exe>
set -u
wine_run=$1 probe=$2
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The runs' temporary folder, empty before each run.
runs_tmp=$work/tmp
mkdir "$runs_tmp"

check_tmp_empty() {
  if [ ! -d "$runs_tmp" ]; then
    echo "FAILED: $1 removed the temporary folder itself"
  elif [ -n "$(ls -A "$runs_tmp")" ]; then
    echo "FAILED: $1 left in the temporary folder:" $(ls -A "$runs_tmp")
  else
    return 0
  fi
  status=1
  rm -rf "$runs_tmp" && mkdir "$runs_tmp"
}

for case in ":0" "crash:1" "exit0:1"; do
  mode=${case%%:*} want=${case##*:}
  ORVANTA_PROBE_END=$mode TMPDIR=$runs_tmp "$wine_run" "$probe" >/dev/null 2>&1
  rc=$?
  got=0; [ "$rc" -eq 0 ] || got=1
  if [ "$got" -eq "$want" ]; then
    echo "ok: ending '${mode:-none}' gives exit code $rc"
  else
    echo "FAILED: ending '${mode:-none}' gives exit code $rc"
    status=1
  fi
  check_tmp_empty "the run ending '${mode:-none}'"
done

# A run stopped while its program runs (as Ctrl+C or a walk's restart stops it): its output is
# read line by line until the program is inside its middle test, then the runner is terminated.
mkfifo "$work/out"
ORVANTA_PROBE_END=hang TMPDIR=$runs_tmp "$wine_run" "$probe" >"$work/out" 2>&1 &
runner=$!
exec 3<"$work/out"
reached=no
while IFS= read -r line <&3; do
  case $line in *"RUN "*"WineRunProbe.Middle"*) reached=yes; break ;; esac
done
kill -TERM "$runner" 2>/dev/null
# Whatever it still writes is read off, so that nothing of the run blocks on a full pipe.
cat <&3 >/dev/null &
drain=$!
exec 3<&-
wait "$runner"
kill "$drain" 2>/dev/null
wait "$drain"
if [ "$reached" = yes ]; then
  echo "ok: a run stopped inside its program ends"
else
  echo "FAILED: the hanging program never reached its middle test"
  status=1
fi
check_tmp_empty "the stopped run"
exit $status

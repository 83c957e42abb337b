# Sourced by the tests that start the real program: the demo backend and an Xvfb display, then
# the program with a home of its own, pointed at that backend. The caller sets `work` (its own
# folder), `pids`, `backend` and `program`.

# Starts the backend and the display and waits for both; sets `origin` and DISPLAY.
start_backend_and_display() {
  "$backend" --port 0 --ca-file "$work/ca.pem" >"$work/backend.log" 2>&1 &
  pids="$pids $!"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
  pids="$pids $!"
  # Each ends its wait as soon as it is up, or has ended; the bound is generous for a loaded
  # machine.
  i=0
  while ! grep -q 'https://' "$work/backend.log" 2>/dev/null || [ ! -s "$work/display" ]; do
    for p in $pids; do
      kill -0 "$p" 2>/dev/null || { echo "FAILED: backend or Xvfb ended as it started"; exit 1; }
    done
    i=$((i + 1)); [ $i -lt 1200 ] || { echo "FAILED: backend or Xvfb did not start"; exit 1; }
    sleep 0.05
  done
  origin=$(grep -o 'https://127.0.0.1:[0-9]*' "$work/backend.log")
  export DISPLAY=":$(head -n1 "$work/display")"
  # The test run may ask for the offscreen platform: this program needs the display.
  unset QT_QPA_PLATFORM
  # Under AddressSanitizer: libxkbcommon (Qt's xcb platform) reads counted strings with strndup,
  # which the strict string checks take for an overflow.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"
}

# Starts the program; further NAME=value arguments go into its environment. Sets `program_pid`.
# Its temporary folder is its own too: the single-instance name lives there, and a program of
# another test or a benchmark running beside it would otherwise take this start's hand-over.
start_program() {
  mkdir -p "$work/tmp"
  env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local" \
    TMPDIR="$work/tmp" \
    ORVANTA_EXTRA_CA_FILE="$work/ca.pem" ORVANTA_CONFIG_HOST="$origin" "$@" \
    "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  pids="$pids $program_pid"
}

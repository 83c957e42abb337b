#!/bin/sh
# Runs the adapter tests of the Windows build in a network namespace of their own, where this
# script plays the tunnel driver: once the test reports that the engine waits for its adapter,
# it adds a veth pair whose near end is named "Orvanta", and once the test has read the
# adapter's counters, it sends traffic out through it.
#   run_in_netns.sh <wine-run> <test.exe> [gtest filter, XrayWin32Netns.* when not given]
set -eu
if [ "${1:-}" != "--inside" ]; then
  if [ "$(id -u)" != 0 ] || ! unshare -n true 2>/dev/null || ! command -v ip >/dev/null ||
    ! command -v python3 >/dev/null; then
    echo "SKIPPED: the adapter tests need root, network namespaces, ip(8) and python3"
    exit 0
  fi
  exec unshare -n sh "$0" --inside "$@"
fi
shift
wine_run=$1
test_exe=$2
test_filter=${3:-XrayWin32Netns.*}
marker=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-netns.XXXXXX")
test_pid=""
# The wine runner, when this script ends before it (a step failed, or a signal): asked to end,
# it ends wine's processes and its prefix on its way out.
cleanup() {
  if [ -n "$test_pid" ] && kill "$test_pid" 2>/dev/null; then wait "$test_pid" || true; fi
  rm -rf "$marker"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
ip link set lo up

# A marker file the test writes; gives up once the test has ended without it, or after ten
# minutes (wine makes its prefix first, slowly on a loaded machine).
await() {
  i=0
  while [ ! -e "$marker/$1" ]; do
    kill -0 "$test_pid" 2>/dev/null || { echo "run_in_netns: the test ended with no '$1'" >&2; return 1; }
    i=$((i + 1))
    [ "$i" -le 6000 ] || { echo "run_in_netns: no '$1' from the test" >&2; return 1; }
    sleep 0.1
  done
}

ORVANTA_NETNS_MARKER="$marker" "$wine_run" "$test_exe" --gtest_filter="$test_filter" &
test_pid=$!

if await waiting; then
  ip link add Orvanta type veth peer name orvanta-peer
  ip addr add 10.213.0.1/24 dev Orvanta
  ip link set orvanta-peer up
  ip link set Orvanta up
fi
if await counted; then
  # Broadcasts bound to the adapter leave through it.
  python3 - <<'PY'
import socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BINDTODEVICE, b"Orvanta")
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
for _ in range(5):
    s.sendto(b"x" * 400, ("10.213.0.255", 9))
time.sleep(0.2)
PY
  touch "$marker/traffic"
fi
status=0
wait "$test_pid" || status=$?
test_pid=""
exit "$status"

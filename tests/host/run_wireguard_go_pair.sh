#!/bin/sh
# Runs the UAPI tests against a real wireguard-go pair: this side's interface is named "Orvanta"
# and its peer "orvanta-peer" lives in a second network namespace, joined by a veth pair, with a
# UDP echo behind it. The peer is keyed here; the test keys this side from the engine's built
# configuration, sends through the tunnel and asks.
#   run_wireguard_go_pair.sh <test-binary> <GoogleTest filter of the tests it runs>
set -eu
if [ "${1:-}" != "--inside" ]; then
  for tool in wireguard-go ip unshare nsenter timeout; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is missing"; exit 0; }
  done
  if [ "$(id -u)" != 0 ] || [ ! -c /dev/net/tun ] || ! unshare -n true 2>/dev/null; then
    echo "SKIPPED: the wireguard-go pair needs root, /dev/net/tun and network namespaces"
    exit 0
  fi
  exec unshare -n sh "$0" --inside "$@"
fi
shift
test_binary=$1
test_filter=$2
# Debian's interpreter first: a wrapper earlier in PATH may take seconds to start.
python=$(command -v /usr/bin/python3 || command -v python3 || true)
"${python:-false}" -c 'import cryptography' 2>/dev/null ||
  { echo "SKIPPED: python3 with cryptography is missing"; exit 0; }
run=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-wg.XXXXXX")
peer_pid=""
# Every process started here is asked to end, and killed when it has not within 3 s.
cleanup() {
  pids="$(cat "$run"/pids 2>/dev/null) $peer_pid"
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  i=0
  while [ "$i" -lt 30 ]; do
    alive=""
    for p in $pids; do kill -0 "$p" 2>/dev/null && alive="$alive $p"; done
    [ -n "$alive" ] || break
    i=$((i + 1))
    sleep 0.1
  done
  for p in $pids; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
export WG_I_PREFER_BUGGY_USERSPACE_TO_POLISHED_KMOD=1
ip link set lo up

# The peer's namespace: a process that only waits.
unshare -n sleep 600 &
peer_pid=$!
i=0
while [ "$(readlink /proc/$peer_pid/ns/net 2>/dev/null)" = "$(readlink /proc/self/ns/net)" ]; do
  i=$((i + 1))
  [ "$i" -le 50 ] || { echo "the peer's namespace was not made"; exit 1; }
  sleep 0.1
done
in_peer() { nsenter -t "$peer_pid" -n "$@"; }
in_peer ip link set lo up
ip link add orv-veth0 type veth peer name orv-veth1
ip link set orv-veth1 netns "$peer_pid"
ip addr add 192.168.213.1/24 dev orv-veth0
ip link set orv-veth0 up
in_peer ip addr add 192.168.213.2/24 dev orv-veth1
in_peer ip link set orv-veth1 up

# Both devices in the foreground, so that their ends are ours to make; a socket left by a run
# that was killed would otherwise pass for a new one.
rm -f /var/run/wireguard/Orvanta.sock /var/run/wireguard/orvanta-peer.sock
wireguard-go -f Orvanta >"$run/orvanta.log" 2>&1 &
echo $! >>"$run/pids"
nsenter -t "$peer_pid" -n wireguard-go -f orvanta-peer >"$run/peer.log" 2>&1 &
echo $! >>"$run/pids"
i=0
while [ ! -S /var/run/wireguard/Orvanta.sock ] || [ ! -S /var/run/wireguard/orvanta-peer.sock ]; do
  i=$((i + 1))
  [ "$i" -le 100 ] || { echo "SKIPPED: wireguard-go did not start"; cat "$run"/*.log; exit 0; }
  sleep 0.1
done

# Only the peer is keyed here. This side's device gets its keys, peer, endpoint, address and
# routes from the configuration the engine builds, in the test; the keys reach it by name.
keys=$("$python" - <<'PY'
import base64, socket
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey
from cryptography.hazmat.primitives import serialization

def pair():
    k = X25519PrivateKey.generate()
    priv = k.private_bytes(serialization.Encoding.Raw, serialization.PrivateFormat.Raw,
                           serialization.NoEncryption())
    pub = k.public_key().public_bytes(serialization.Encoding.Raw,
                                      serialization.PublicFormat.Raw)
    return priv, pub

a_priv, a_pub = pair()
b_priv, b_pub = pair()
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect("/var/run/wireguard/orvanta-peer.sock")
s.sendall(("set=1\nprivate_key=%s\nlisten_port=51821\nreplace_peers=true\n"
           "public_key=%s\nallowed_ip=10.213.9.1/32\n\n" % (b_priv.hex(), a_pub.hex())).encode())
reply = b""
while not reply.endswith(b"\n\n"):
    chunk = s.recv(4096)
    if not chunk:
        break
    reply += chunk
assert b"errno=0" in reply, reply
print(base64.b64encode(a_priv).decode(), base64.b64encode(b_pub).decode())
PY
)

ip link set Orvanta up
in_peer ip addr add 10.213.9.2/24 dev orvanta-peer
in_peer ip link set orvanta-peer up
# The peer's echo: each datagram to 10.213.9.2:7 comes back twice over, so that what this side
# receives grows faster than what it sends. Started as a plain command, not through in_peer:
# `$!` of a function run in the background is its subshell's, which the echo would outlive.
nsenter -t "$peer_pid" -n "$python" -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("10.213.9.2", 7))
while True:
    data, sender = s.recvfrom(65536)
    s.sendto(data + data, sender)
' >"$run/echo.log" 2>&1 &
echo $! >>"$run/pids"

set -- $keys
ORVANTA_WG_SOCKET=/var/run/wireguard/Orvanta.sock \
ORVANTA_WG_PEER_SOCKET=/var/run/wireguard/orvanta-peer.sock \
ORVANTA_WG_CLIENT_KEY=$1 ORVANTA_WG_PEER_PUBLIC_KEY=$2 \
  timeout -k 5 60 "$test_binary" --gtest_filter="$test_filter"

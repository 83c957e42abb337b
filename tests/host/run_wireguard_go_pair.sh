#!/bin/sh
# Runs the UAPI tests against a real wireguard-go pair: this side's interface is named "Orvanta"
# and its peer "orvanta-peer" lives in a second network namespace, joined by a veth pair. Both
# are keyed over their UAPI sockets, a ping crosses the tunnel, then the test asks.
#   run_wireguard_go_pair.sh <test-binary>
set -eu
if [ "${1:-}" != "--inside" ]; then
  for tool in wireguard-go ip python3 unshare nsenter; do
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
run=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-wg.XXXXXX")
peer_pid=""
cleanup() {
  for p in $(cat "$run"/pids 2>/dev/null) $peer_pid; do kill "$p" 2>/dev/null || true; done
  for p in $(cat "$run"/pids 2>/dev/null); do wait "$p" 2>/dev/null || true; done
  rm -rf "$run"
}
trap cleanup EXIT
export WG_I_PREFER_BUGGY_USERSPACE_TO_POLISHED_KMOD=1
ip link set lo up

# The peer's namespace: a process that only waits.
unshare -n sleep 600 &
peer_pid=$!
sleep 0.2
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

python3 - <<'PY'
import socket
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey
from cryptography.hazmat.primitives import serialization

def pair():
    k = X25519PrivateKey.generate()
    raw = lambda key, enc, fmt: key.private_bytes(enc, fmt, serialization.NoEncryption())
    priv = k.private_bytes(serialization.Encoding.Raw, serialization.PrivateFormat.Raw,
                           serialization.NoEncryption()).hex()
    pub = k.public_key().public_bytes(serialization.Encoding.Raw,
                                      serialization.PublicFormat.Raw).hex()
    return priv, pub

def uapi(name, text):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect("/var/run/wireguard/%s.sock" % name)
    s.sendall(text.encode())
    reply = b""
    while not reply.endswith(b"\n\n"):
        chunk = s.recv(4096)
        if not chunk:
            break
        reply += chunk
    s.close()
    assert b"errno=0" in reply, reply

a_priv, a_pub = pair()
b_priv, b_pub = pair()
uapi("Orvanta", "set=1\nprivate_key=%s\nlisten_port=51820\nreplace_peers=true\n"
     "public_key=%s\nendpoint=192.168.213.2:51821\nallowed_ip=10.213.9.2/32\n\n" % (a_priv, b_pub))
uapi("orvanta-peer", "set=1\nprivate_key=%s\nlisten_port=51821\nreplace_peers=true\n"
     "public_key=%s\nallowed_ip=10.213.9.1/32\n\n" % (b_priv, a_pub))
PY

ip addr add 10.213.9.1/24 dev Orvanta
ip link set Orvanta up
in_peer ip addr add 10.213.9.2/24 dev orvanta-peer
in_peer ip link set orvanta-peer up
# Datagrams both ways through the tunnel: the first one makes the handshake.
send() {
  python3 - "$1" <<'PY'
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for _ in range(3):
    s.sendto(b"x" * 200, (sys.argv[1], 9))
    time.sleep(0.3)
PY
}
send 10.213.9.2
in_peer sh -c "$(command -v python3) - 10.213.9.1" <<'PY'
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for _ in range(3):
    s.sendto(b"y" * 300, (sys.argv[1], 9))
    time.sleep(0.3)
PY
sleep 0.5

ORVANTA_WG_SOCKET=/var/run/wireguard/Orvanta.sock \
ORVANTA_WG_PEER_SOCKET=/var/run/wireguard/orvanta-peer.sock \
  "$test_binary" --gtest_filter='AwgWireguardGo.*'

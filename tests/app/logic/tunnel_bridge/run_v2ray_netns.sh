#!/bin/sh
# Runs the real-v2ray tests: two network namespaces joined by a veth pair (server 10.98.0.1,
# client 10.98.0.2). The server's namespace runs Debian's v2ray with a VLESS and a VMess inbound
# and a TCP echo on its own loopback; the test program runs in the client's namespace and starts
# the client core itself. Skips, saying why, where this cannot be done.
#   run_v2ray_netns.sh <test-program> <GoogleTest filter of the tests it runs>
set -eu
test_program=$1
test_filter=$2
# Debian's interpreter first: a wrapper earlier in PATH may take seconds to start.
python=$(command -v /usr/bin/python3 || command -v python3 || true)
[ -n "$python" ] || { echo "SKIPPED: the real-v2ray tests need python3"; exit 0; }
for tool in ip ss v2ray timeout; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: the real-v2ray tests need $tool"; exit 0; }
done
if [ "$(id -u)" != 0 ]; then
  echo "SKIPPED: the real-v2ray tests need root for network namespaces"
  exit 0
fi
server_ns=orvanta-v2r-srv-$$
client_ns=orvanta-v2r-cli-$$
# Made in the root namespace, where two runs at once would otherwise share the names.
veth_server=v2r$$s
veth_client=v2r$$c
if ! ip netns add "$server_ns" 2>/dev/null; then
  echo "SKIPPED: network namespaces cannot be made here"
  exit 0
fi
run=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-v2ray.XXXXXX")
# Everything started here lives in one of the two namespaces: asked to end, and killed when
# still there after 3 s.
in_namespaces() {
  for ns in "$server_ns" "$client_ns"; do ip netns pids "$ns" 2>/dev/null; done
}
cleanup() {
  in_namespaces | xargs -r kill 2>/dev/null || true
  i=0
  while [ -n "$(in_namespaces)" ] && [ "$i" -lt 30 ]; do
    i=$((i + 1))
    sleep 0.1
  done
  for ns in "$server_ns" "$client_ns"; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  done
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
ip netns add "$client_ns"
ip link add "$veth_server" type veth peer name "$veth_client"
ip link set "$veth_server" netns "$server_ns"
ip link set "$veth_client" netns "$client_ns"
ip -n "$server_ns" addr add 10.98.0.1/24 dev "$veth_server"
ip -n "$client_ns" addr add 10.98.0.2/24 dev "$veth_client"
for ns in "$server_ns" "$client_ns"; do ip -n "$ns" link set lo up; done
ip -n "$server_ns" link set "$veth_server" up
ip -n "$client_ns" link set "$veth_client" up

uuid=$(cat /proc/sys/kernel/random/uuid)
# The server also runs a reverse portal: what reaches its port 10446 goes to 127.0.0.1:7100 on
# the far side of any reverse bridge a client runs (the hostile-server case).
cat >"$run/server.json" <<EOF
{
  "log": {"loglevel": "warning"},
  "reverse": {"portals": [{"tag": "portal", "domain": "reverse.orvanta.test"}]},
  "inbounds": [
    {"listen": "10.98.0.1", "port": 10443, "protocol": "vless",
     "settings": {"clients": [{"id": "$uuid"}], "decryption": "none"}},
    {"listen": "10.98.0.1", "port": 10444, "protocol": "vmess",
     "settings": {"clients": [{"id": "$uuid", "alterId": 0}]}},
    {"tag": "external", "listen": "10.98.0.1", "port": 10446, "protocol": "dokodemo-door",
     "settings": {"address": "127.0.0.1", "port": 7100, "network": "tcp"}}
  ],
  "outbounds": [{"protocol": "freedom"}],
  "routing": {"rules": [
    {"type": "field", "inboundTag": ["external"], "outboundTag": "portal"},
    {"type": "field", "domain": ["full:reverse.orvanta.test"], "outboundTag": "portal"}
  ]}
}
EOF
v2ray -test -config "$run/server.json" >"$run/server-test.log" 2>&1 ||
  { cat "$run/server-test.log"; echo "the server configuration was refused"; exit 1; }
ip netns exec "$server_ns" v2ray -config "$run/server.json" >"$run/server.log" 2>&1 &
ip netns exec "$server_ns" "$python" - >"$run/echo.log" 2>&1 <<'PY' &
import socket, threading
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 7007))
listener.listen(16)
def echo(conn):
    with conn:
        while True:
            data = conn.recv(65536)
            if not data:
                return
            conn.sendall(data)
while True:
    conn, _ = listener.accept()
    threading.Thread(target=echo, args=(conn,), daemon=True).start()
PY

# Both cores' ports and the echo listen within 10 s, or the run fails with their logs.
listening() {
  ports=$(ip netns exec "$server_ns" ss -Hltn)
  for wanted in 10.98.0.1:10443 10.98.0.1:10444 10.98.0.1:10446 127.0.0.1:7007; do
    echo "$ports" | grep -q " $wanted " || return 1
  done
}
i=0
until listening; do
  i=$((i + 1))
  if [ "$i" -gt 50 ]; then
    cat "$run/server.log" "$run/echo.log"
    echo "the v2ray server or the echo did not start"
    exit 1
  fi
  sleep 0.2
done

# Bounded below ctest's own limit, so that the clean-up always runs.
ORVANTA_V2RAY_UUID="$uuid" ORVANTA_V2RAY_SERVER=10.98.0.1 ORVANTA_V2RAY_CLIENT=10.98.0.2 \
  ORVANTA_V2RAY_FOLDER="$run" \
  timeout -k 5 100 ip netns exec "$client_ns" "$test_program" --gtest_filter="$test_filter"

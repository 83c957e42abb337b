#!/bin/sh
# Runs the real-openvpn tests: makes a certificate authority with a server and a client
# certificate, two network namespaces joined by a veth pair (server 10.99.0.1, client
# 10.99.0.2), and runs the test program in the client's namespace; the test starts the server
# in the other one. Skips, saying why, where this cannot be done.
#   run_openvpn_netns.sh <test-program> <GoogleTest filter of the tests it runs>
set -eu
test_program=$1
test_filter=$2
if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null || ! command -v openvpn >/dev/null ||
  ! command -v openssl >/dev/null || [ ! -c /dev/net/tun ]; then
  echo "SKIPPED: the real-openvpn tests need root, ip(8), openvpn, openssl and /dev/net/tun"
  exit 0
fi
server_ns=orvanta-ovpn-srv-$$
client_ns=orvanta-ovpn-cli-$$
# The veth pair is made in the root namespace, where two runs at once would share names.
veth_server=ovpn$$s
veth_client=ovpn$$c
if ! ip netns add "$server_ns" 2>/dev/null; then
  echo "SKIPPED: network namespaces cannot be made here"
  exit 0
fi
pki=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-pki.XXXXXX")
cleanup() {
  ip netns pids "$server_ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
  ip netns pids "$client_ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
  ip netns del "$server_ns" 2>/dev/null || true
  ip netns del "$client_ns" 2>/dev/null || true
  rm -rf "$pki"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
ip netns add "$client_ns"
ip link add "$veth_server" type veth peer name "$veth_client"
ip link set "$veth_server" netns "$server_ns"
ip link set "$veth_client" netns "$client_ns"
ip -n "$server_ns" addr add 10.99.0.1/24 dev "$veth_server"
ip -n "$client_ns" addr add 10.99.0.2/24 dev "$veth_client"
for ns in "$server_ns" "$client_ns"; do ip -n "$ns" link set lo up; done
ip -n "$server_ns" link set "$veth_server" up
ip -n "$client_ns" link set "$veth_client" up

cd "$pki"
curve="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
# shellcheck disable=SC2086
openssl req -x509 $curve -keyout ca.key -out ca.crt -subj /CN=orvanta-test-ca -days 2 2>/dev/null
printf 'extendedKeyUsage=serverAuth\nkeyUsage=digitalSignature\n' >server.ext
printf 'extendedKeyUsage=clientAuth\nkeyUsage=digitalSignature\n' >client.ext
for who in server client; do
  # shellcheck disable=SC2086
  openssl req $curve -keyout "$who.key" -out "$who.csr" -subj "/CN=$who" 2>/dev/null
  openssl x509 -req -in "$who.csr" -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
    -extfile "$who.ext" -out "$who.crt" 2>/dev/null
done
cd - >/dev/null

# Bounded below ctest's own limit, so that the clean-up always runs.
ORVANTA_OPENVPN_PKI="$pki" ORVANTA_OPENVPN_SERVER_NETNS="$server_ns" \
  timeout -k 5 220 ip netns exec "$client_ns" "$test_program" --gtest_filter="$test_filter"

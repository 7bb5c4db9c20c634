#!/bin/sh
# Runs the given command in a network of its own, under `unshare -n`: loopback, and one address
# (198.51.100.1, a documentation range) on a veth pair whose other end goes nowhere. Chromium
# gathers no candidate on loopback, so the peer tests need that address; nothing sent to it, or
# anywhere else, leaves the namespace.
#   unshare -n -- sh in-own-network.sh <command...>
set -eu
ip link set lo up
ip link add peer-a type veth peer name peer-b
ip addr add 198.51.100.1/24 dev peer-a
ip link set peer-a up
ip link set peer-b up
# Chromium gathers only where a default route exists; it leads to the dead end of the pair.
ip route add default via 198.51.100.2 dev peer-a
QUARNEL_TEST_PEER_ADDRESS=198.51.100.1 exec "$@"

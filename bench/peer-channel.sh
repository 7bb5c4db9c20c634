#!/usr/bin/env bash
# Throughput of one peer data channel with the tunnel's 16 KiB messages: between two of our peer
# connections on loopback (MiB/s one way and both ways, CPU per MiB, memory per connection), and
# between ours and Chromium's (through the page's peer connection and the quarnel-peer helper,
# in a network namespace of its own; needs root for unshare -n). Goal: at least 20 MiB/s.
# Then LAN play with two guests, every direction at once, through the real windows (see
# bench/lan_play.cpp); goal each direction at least 5 MiB/s. Other programs given as arguments
# (a build from before a change) are measured beside the build's own in the same run.
#   MIB=256 CHROMIUM_MIB=64 bench/peer-channel.sh [/path/to/other/quarnel ...]
#   LAN_ONLY=1 bench/peer-channel.sh     only the two-guest case
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QUARNEL_BUILD_DIR:-build}
MIB=${MIB:-256}
CHROMIUM_MIB=${CHROMIUM_MIB:-64}
RUNS=${RUNS:-3}
cmake --build "$BUILD_DIR" --target quarnel quarnel_bench_peer_channel quarnel-peer \
  quarnel_bench_lan_play >/dev/null
programs=()
for program in "$@"; do programs+=("$(realpath "$program")"); done
programs+=("$(realpath "$BUILD_DIR/quarnel")")

if [ "${LAN_ONLY:-}" = 1 ]; then
  echo "== LAN play, two guests, every direction at once"
  "$BUILD_DIR/quarnel_bench_lan_play" "${programs[@]}" 2>&1 | grep -v '^_XSERV'
  exit 0
fi

echo "== ours <-> ours, ${MIB} MiB, ${RUNS} runs"
for _ in $(seq "$RUNS"); do "$BUILD_DIR/quarnel_bench_peer_channel" "$MIB"; echo; done

echo "== ours <-> Chromium, ${CHROMIUM_MIB} MiB each way at once, both directions of offer"
tool=$(realpath "$BUILD_DIR/quarnel-peer")
for _ in $(seq "$RUNS"); do
  (cd web && unshare -n -- sh tests/native/in-own-network.sh env QUARNEL_PEER_TOOL="$tool" \
    PEER_INTEROP_REPORT=1 PEER_INTEROP_MIB="$CHROMIUM_MIB" \
    npx vitest run --config vitest.native.config.ts 2>&1) | grep '\[peer-interop\]'
done

echo "== LAN play, two guests, every direction at once"
"$BUILD_DIR/quarnel_bench_lan_play" "${programs[@]}" 2>&1 | grep -v '^_XSERV'

#!/usr/bin/env bash
# Soak of the network transports (outside check.sh): 16 processes over the UDP
# transport and 16 over ENet on loopback, each in its own folder with its own
# port (30600-30999, tests/net/ports.sh), exchange numbered packets through
# the lossy relay; prints for each
# transport whether every packet arrived once and in order.
#   scripts/net_soak.sh [BUILD_DIR (build)] [PACKETS per pair (2000)]
set -u
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-2000}
[ -x "$build/net_peer" ] && [ -x "$build/udp_relay" ] || { echo "build net_peer and udp_relay first"; exit 2; }
. tests/net/net_mesh.sh
work=$(mktemp -d /tmp/vask_netsoak.XXXXXX)
status=0
# a failed soak keeps its peers' logs
trap '[ $status = 0 ] && rm -rf "$work"' EXIT
net_mesh "$build" "$work/udp" udp 16 30600 "$count" "--drop 3 --dup 2 --delay 5 --corrupt 1 --seed 5" 600 || status=1
net_mesh "$build" "$work/enet" enet 16 30800 "$count" "--drop 3 --dup 2 --delay 5 --seed 6" 600 || status=1
[ $status = 0 ] && echo "net_soak: every packet arrived over both transports" || echo "net_soak: FAILED (logs in $work)"
exit $status

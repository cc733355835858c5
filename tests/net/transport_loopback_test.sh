#!/usr/bin/env bash
# Four processes over the UDP transport (through the lossy relay: drops,
# duplicates, delays and damage) and four over ENet (drops, duplicates and
# delays: ENet leaves damage to the UDP checksum), on loopback, each in its
# own folder with its own port, exchange numbered packets through the
# transport calls; every packet must arrive once and in order, and the player
# order must follow the greeting ids.
set -u
build=$1
. "$(dirname "$0")/net_mesh.sh"
work=$(mktemp -d /tmp/vask_netmesh.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Ports from the process id, so parallel runs of the suite seldom collide, in
# a range of this test's own (10000-13999: base .. base + 153, tests/net/ports.sh),
# so the other network tests running beside it in the suite never share a port with it.
base=$((10000 + ($$ % 25) * 160))
status=0
net_mesh "$build" "$work/udp" udp 4 "$base" 1000 "--drop 5 --dup 3 --delay 10 --corrupt 2 --seed 11" 90 || status=1
net_mesh "$build" "$work/enet" enet 4 "$((base + 50))" 1000 "--drop 5 --dup 3 --delay 10 --seed 12" 90 || status=1
exit $status

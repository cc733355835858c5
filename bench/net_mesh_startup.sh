#!/usr/bin/env bash
# Start-up time of a mesh of net_peer processes on loopback, for both
# transports: from each process's start to its transport being ready (every
# player greeted and numbered). Prints the slowest and the mean per transport.
#   bench/net_mesh_startup.sh BUILD_DIR [PLAYERS (16)]
set -u
build=$(cd "$1" && pwd)
n=${2:-16}
. "$(dirname "$0")/../tests/net/net_mesh.sh"
work=$(mktemp -d /tmp/vask_meshbench.XXXXXX)
trap 'rm -rf "$work"' EXIT
base=$((31000 + ($$ % 10) * 100))   # 31000-31999 (tests/net/ports.sh)
for mode in udp enet; do
  net_mesh "$build" "$work/$mode" "$mode" "$n" "$base" 20 "" 60 >/dev/null
  sed -n 's/^PEER .* start_ms=\([0-9]*\)$/\1/p' "$work/$mode"/p*/out.log |
    awk -v m="$mode" -v n="$n" '{ s += $1; if ($1 > max) max = $1; c++ }
      END { if (c) printf "%s mesh of %d processes: ready in %d ms (slowest), %d ms (mean), %d of %d ready\n", m, n, max, s / c, c, n;
            else printf "%s mesh of %d processes: none ready\n", m, n }'
  base=$((base + 50))
done

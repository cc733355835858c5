#!/usr/bin/env bash
# Ports of the network tests, soaks and benchmarks. Every one lies below
# Linux's range for outgoing ports (/proc/sys/net/ipv4/ip_local_port_range,
# 32768-60999 by default), where another program's outgoing connection could
# hold it; each test has a range of its own, so ctest runs them side by side:
#   10000-13999  tests/net/transport_loopback_test.sh
#   14000-15999  tests/net/enet_stall_test.sh
#   16000-16999  tests/net/net_window_test.sh
#   17000-29999  scripts/netgame_runs.sh (tests/net/netgame_runs_test.sh)
#   30000-30599  scripts/netsoak.sh (the UDP game at 30000, ENet at 30400)
#   30600-30999  scripts/net_soak.sh
#   31000-31999  bench/net_mesh_startup.sh
#   32000-32767  bench/net_wire_bytes.sh
# scripts/netgame.sh starts at 21000 unless told otherwise.
#
# ports_clear FIRST LAST: 0 when no port of FIRST..LAST is in Linux's default
# outgoing range (or in 0..1023); otherwise says which and returns 1. The
# default, not this machine's setting: the layout above is checked, the same
# on every machine.
ports_clear() {
  local first=$1 last=$2 lo=32768 hi=60999
  if [ "$first" -lt 1024 ] || [ "$last" -gt 65535 ] || { [ "$last" -ge "$lo" ] && [ "$first" -le "$hi" ]; }; then
    echo "ports $first-$last meet the outgoing ports ($lo-$hi) or the reserved ones: choose ports below $lo"
    return 1
  fi
  return 0
}

#!/usr/bin/env bash
# Four processes over ENet on loopback, each in its own folder with its own
# port, exchange numbered packets; half-way player 0 falls silent while the
# others' ENet clocks run on 20 seconds, far past ENet's own timeout of about
# 5 seconds, as a machine loading a level on a loaded machine does. No
# connection may drop for it: every packet must still arrive once and in order.
set -u
build=$1
. "$(dirname "$0")/net_mesh.sh"
work=$(mktemp -d /tmp/vask_enetstall.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Ports from the process id, so parallel runs of the suite seldom collide, in
# a range of this test's own (14000-15999: base .. base + 103, tests/net/ports.sh),
# apart from the other network tests running beside it in the suite.
base=$((14000 + ($$ % 18) * 110))
status=0
net_mesh "$build" "$work/stall" enet 4 "$base" 1000 "" 40 "--stall 500" || status=1
# the run says something only if the stall happened while the others waited
stalls=$(grep -l "^STALL" "$work"/stall/p*/out.log | wc -l)
clocks=$(grep -l "^CLOCK moved on" "$work"/stall/p*/out.log | wc -l)
if [ "$stalls" != 1 ] || [ "$clocks" != 3 ]; then
  echo "FAIL: expected one silent player and three moved clocks, got $stalls and $clocks"; status=1
fi
exit $status

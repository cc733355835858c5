#!/usr/bin/env bash
# Network games across processes: 2 and 4 copies of the game on loopback,
# over both transports and through the lossy relay (drops, duplicates,
# reordering, delays), each player driven by a scripted input sequence.
# Every process writes its world hash per tic: all must be equal tic for tic,
# no process may see "Out Of Sync", the same scripts give the same world over
# either transport, and a run where one player's script differs must differ.
# Usage: scripts/netgame_runs.sh <build folder>  (the test run calls it through tests/net/netgame_runs_test.sh)
set -u
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/netgame.sh"
work=$(mktemp -d /tmp/vask_netgame.XXXXXX)
trap 'kill ${netpids[*]:-} ${netrelaypid:-} 2>/dev/null; rm -rf "$work"' EXIT
# ports of this script's own range (17000-29999, tests/net/ports.sh: each run
# moves 200 on, five runs, relays at +100), apart from the other network tests
# in the suite; the soak's game has ports of its own (30000-30599), one set per
# transport, so a UDP and an ENet soak run side by side
base=$((16800 + ($$ % 11) * 1200))
if [ -n "${NETGAME_SOAK:-}" ]; then
  base=29800
  [ "${NETGAME_SOAK_MODE:-udp}" = enet ] && base=30200
fi
tics=${NETGAME_TICS:-150}
status=0

# the relay comes with the transport's test aids; without it there is nothing to run through
[ -x "$build/udp_relay" ] || { echo "SKIPPED: $build/udp_relay is not built"; exit 0; }
# the game runs 30 tics a second; a loaded machine may run it a third slower
limit=$((tics / 20 + 60))

# Scripted inputs per player index: walks, turns, strafes, jumps, crouches and
# fire, different for each player. `variant` changes player 1's script.
write_scripts() {
  local dir=$1 variant=${2:-0} p
  mkdir -p "$dir"
  for ((p = 0; p < 16; p++)); do
    {
      echo "# COUNT TURN HORIZ XVEL YVEL BUTTONS"
      echo "10 0 0 0 0 0"
      echo "20 $((3 + p)) 0 $((1500 + 100 * p)) 0 20"
      echo "15 0 0 0 $((1200 - 150 * p)) 1"
      echo "12 -$((5 + p % 4)) 0 -900 600 4"
      echo "20 0 0 $((800 + 50 * p)) -$((300 + 40 * p)) 2"
      if [ "$variant" = 1 ] && [ "$p" = 1 ]; then echo "30 9 0 2000 0 0"; else echo "30 -4 0 -1800 0 20"; fi
      echo "25 2 0 1000 1000 5"
      echo "40 -3 0 -1200 -700 0"
    } >"$dir/player$p.txt"
  done
}

# run NAME MODE(udp|enet) PLAYERS SCRIPTDIR RELAYOPTS : leaves p*/hashes.txt in $work/NAME
run() {
  local name=$1 mode=$2 n=$3 scripts=$4 relayopts=$5
  local dir=$work/$name flag="" i deadline
  [ "$mode" = enet ] && flag=-netmode_stable
  base=$((base + 200))
  netgame_prepare "$build" "$work" "$n" "$base" 1 || return 1
  rm -rf "$dir"; mkdir -p "$dir"
  for ((i = 0; i < n; i++)); do mv "$work/p$i" "$dir/p$i"; done
  work_relaylog=$dir/relay.log
  netgame_relay "$build" "$n" "$base" "$((limit + 20))" "$relayopts"
  netgame_launch "$dir" "$n" "$limit" "$build/net_game_peer" --scripts "$scripts" --hashes hashes.txt --tics "$tics" /v1 /l1 \
    $flag -net net.cfg
  # every peer ends by itself once it has run its tics; a peer whose partners
  # left first can wait for records that never come: it is stopped here
  deadline=$((SECONDS + limit))
  while [ $SECONDS -lt $deadline ]; do
    local done=0
    for ((i = 0; i < n; i++)); do grep -q '^END' "$dir/p$i/hashes.txt" 2>/dev/null && done=$((done + 1)); done
    [ $done = "$n" ] && break
    sleep 0.5
  done
  sleep 2
  kill "${netpids[@]}" 2>/dev/null
  wait "${netpids[@]}" 2>/dev/null
  kill "$netrelaypid" 2>/dev/null; wait "$netrelaypid" 2>/dev/null
}

# check NAME PLAYERS : all peers wrote the same tics and hashes and saw no "Out Of Sync"
check() {
  local name=$1 n=$2 dir=$work/$1 i ok=1
  for ((i = 0; i < n; i++)); do
    local f=$dir/p$i/hashes.txt
    if ! grep -q "^END tics=$tics outofsync=0" "$f" 2>/dev/null; then
      echo "FAIL $name: peer $i did not finish $tics tics in step (last: $(tail -1 "$f" 2>/dev/null))"
      grep -a -m 12 -E "Dropped|INVALID|DISCONNECT|ERROR|Out Of Sync" "$dir/p$i/out.log"
      tail -5 "$dir/p$i/out.log"; ok=0
    elif ! cmp -s "$f" "$dir/p0/hashes.txt"; then
      echo "FAIL $name: peer $i computed another world than peer 0:"
      diff "$f" "$dir/p0/hashes.txt" | head -4; ok=0
    fi
  done
  [ $ok = 1 ] && echo "ok $name: $n peers, $tics tics, equal hashes ($(cat "$dir/relay.log" 2>/dev/null))"
  return $((1 - ok))
}

"$build/vaskgen" demo "$work/data" >/dev/null || { echo "vaskgen demo failed"; exit 1; }
mv "$work/data/vask3d_demo.grp" "$work/vask3d_demo.grp"
write_scripts "$work/scripts"
write_scripts "$work/scripts-differ" 1
lossy="--drop 5 --dup 3 --delay 10 --maxdelay 60"

if [ -n "${NETGAME_SOAK:-}" ]; then
  # the soak (scripts/netsoak.sh): one long game of NETGAME_SOAK players
  run soak "${NETGAME_SOAK_MODE:-udp}" "$NETGAME_SOAK" "$work/scripts" "--drop 5 --dup 3 --delay 10 --maxdelay 60 --seed 31"
  check soak "$NETGAME_SOAK"
  exit $?
fi
run udp2 udp 2 "$work/scripts" "$lossy --seed 21"; check udp2 2 || status=1
run enet2 enet 2 "$work/scripts" "$lossy --seed 22"; check enet2 2 || status=1
run udp4 udp 4 "$work/scripts" "$lossy --seed 23"; check udp4 4 || status=1
run enet4 enet 4 "$work/scripts" "$lossy --seed 24"; check enet4 4 || status=1
# the same records make the same world over either transport
if ! cmp -s "$work/udp4/p0/hashes.txt" "$work/enet4/p0/hashes.txt"; then
  echo "FAIL: the same scripts gave other worlds over UDP and ENet"; status=1
fi
# a player whose script differs changes the world: the comparison must see it
run differ udp 4 "$work/scripts-differ" "$lossy --seed 25"; check differ 4 || status=1
if cmp -s "$work/udp4/p0/hashes.txt" "$work/differ/p0/hashes.txt"; then
  echo "FAIL: a differing script went unnoticed"; status=1
else
  echo "ok differ: the changed script is caught at tic $(diff "$work/udp4/p0/hashes.txt" "$work/differ/p0/hashes.txt" | sed -n '2s/^< \([0-9]*\) .*/\1/p')"
fi
exit $status

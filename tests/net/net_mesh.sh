#!/usr/bin/env bash
# Runs a mesh of net_peer processes on loopback, each in its own folder with
# its own port, optionally through the lossy relay, and checks that every
# packet arrived and that every process agrees on the player order.
# Sourced by the loopback test and the soak script:
#   net_mesh BUILD_DIR WORKDIR MODE(udp|enet) PLAYERS BASEPORT COUNT "RELAY OPTIONS or empty" [SECONDS]
#            ["MORE net_peer OPTIONS"]
# Prints a summary; returns 0 when every peer reported "RESULT ok" and the
# orders agree.
. "$(dirname "${BASH_SOURCE[0]}")/ports.sh"
net_mesh() {
  local build work=$2 mode=$3 n=$4 base=$5 count=$6 relayopts=$7 seconds=${8:-120} peeropts=${9:-}
  build=$(cd "$1" && pwd)
  local i j peers="" relays="" relaypid="" pids=()
  ports_clear "$base" $((base + 100 + n - 1)) || return 1
  rm -rf "$work"; mkdir -p "$work"
  for ((i = 0; i < n; i++)); do
    peers+="${peers:+,}$((base + i))"
    relays+="${relays:+,}$((base + 100 + i))"
  done
  if [ -n "$relayopts" ]; then
    "$build/udp_relay" --peers "$peers" --relays "$relays" $relayopts --seconds $((seconds + 10)) \
      >"$work/relay.log" 2>&1 &
    relaypid=$!
  fi
  for ((i = 0; i < n; i++)); do
    mkdir -p "$work/p$i"
    {
      echo "interface 127.0.0.1:$((base + i))"
      echo "mode peer"
      for ((j = 0; j < n; j++)); do
        [ "$j" = "$i" ] && continue
        if [ -n "$relayopts" ]; then echo "allow 127.0.0.1:$((base + 100 + j))"; else echo "allow 127.0.0.1:$((base + j))"; fi
      done
    } >"$work/p$i/net.cfg"
  done
  local flag=""; [ "$mode" = enet ] && flag="-netmode_stable"
  for ((i = 0; i < n; i++)); do
    (cd "$work/p$i" && exec timeout $((seconds + 20)) "$build/net_peer" $flag -net net.cfg --count "$count" \
      --seconds "$seconds" $peeropts >out.log 2>&1) &
    pids+=($!)
    sleep "${NET_MESH_STAGGER:-0.02}"
  done
  local failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  if [ -n "$relaypid" ]; then kill "$relaypid" 2>/dev/null; wait "$relaypid" 2>/dev/null; fi
  # Player order: UDP numbers by ascending greeting id, ENet by descending id.
  local orderfile="$work/order.txt"; : >"$orderfile"
  for ((i = 0; i < n; i++)); do
    local log="$work/p$i/out.log" id player
    if [ "$mode" = enet ]; then
      id=$(sed -n 's/^My client id is \([0-9]*\)$/\1/p' "$log" | tail -1)
    else
      id=$(sed -n "s/^(This client's ID for this round is 0x\([0-9A-F]*\)\.)$/\1/p" "$log" | tail -1)
      [ -n "$id" ] && id=$((16#$id))
    fi
    player=$(sed -n 's/^PEER player=\([0-9]*\) of .*/\1/p' "$log")
    echo "$id $player $((base + i))" >>"$orderfile"
    grep -q "^RESULT ok" "$log" || { echo "peer $i:"; grep -E "^RESULT|expected|bad sender|done from|ERROR|connection to player" "$log" | head -8; failed=1; }
  done
  local sortflag="-n"; [ "$mode" = enet ] && sortflag="-nr"
  local want got
  want=$(seq 0 $((n - 1)) | tr '\n' ' ')
  # equal ids: the lower port first
  got=$(sort -k1,1${sortflag#-} -k3,3n "$orderfile" | awk '{print $2}' | tr '\n' ' ')
  if [ "$want" != "$got" ]; then echo "player order by id is [$got], expected [$want]"; failed=1; fi
  local total
  total=$(grep -h "^RESULT ok" "$work"/p*/out.log | sed 's/.*received=\([0-9]*\).*/\1/' | paste -sd+ | bc)
  echo "$mode $n players: ${total:-0} packets received of $((n * (n - 1) * count)); $( [ $failed = 0 ] && echo ok || echo FAILED)"
  [ -n "$relayopts" ] && cat "$work/relay.log"
  return $failed
}

#!/usr/bin/env bash
# Bytes on the wire per player per second in a network game of moving
# players: N headless copies of the game (the network test peer, each player
# driven by its scripted inputs) on loopback through the relay without loss;
# the relay counts every datagram and byte it forwards (start-up greetings,
# movement packets, acknowledgements and resends of the transport).
#   bench/net_wire_bytes.sh BUILD_DIR [PLAYERS (4 16)] [TICS (900)]
set -u
build=$(cd "$1" && pwd)
players=${2:-"4 16"}
tics=${3:-900}
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/netgame.sh"
. <(sed -n '/^write_scripts() {/,/^}/p' "$root/scripts/netgame_runs.sh")
work=$(mktemp -d /tmp/vask_wirebytes.XXXXXX)
trap 'kill ${netpids[*]:-} ${netrelaypid:-} 2>/dev/null; rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
write_scripts "$work/scripts"
base=32000   # 32000-32715 (tests/net/ports.sh)
for mode in udp enet; do
  for n in $players; do
    dir=$work/$mode$n
    netgame_prepare "$build" "$dir" "$n" "$base" 1 || exit 1
    work_relaylog=$dir/relay.log
    limit=$((tics / 30 + 90))
    netgame_relay "$build" "$n" "$base" "$limit" "--seed 1"
    flag=""; [ "$mode" = enet ] && flag=-netmode_stable
    netgame_launch "$dir" "$n" "$limit" "$build/net_game_peer" --scripts "$work/scripts" --hashes hashes.txt --tics "$tics" \
      /v1 /l1 $flag -net net.cfg
    wait "${netpids[@]}" 2>/dev/null
    kill "$netrelaypid" 2>/dev/null; wait "$netrelaypid" 2>/dev/null
    ok=$(grep -l "^END tics=$tics outofsync=0" "$dir"/p*/hashes.txt 2>/dev/null | wc -l)
    # the game's tics at 30 a second, with the 45 the peers run past the last hash
    sed -n 's/.*forwarded=\([0-9]*\) bytes=\([0-9]*\).*/\1 \2/p' "$dir/relay.log" |
      awk -v m="$mode" -v n="$n" -v t="$tics" -v ok="$ok" '{
        s = (t + 45) / 30.0;
        printf "%s, %2d players, %d tics: %.0f bytes/player/s of datagrams, %.0f with IP and UDP headers (%.1f datagrams/player/s), %d of %d peers ran every tic\n",
          m, n, t, $2 / n / s, ($2 + 28 * $1) / n / s, $1 / n / s, ok, n }'
    base=$((base + 200))
  done
done

#!/usr/bin/env bash
# Starts N copies of the game on this machine over loopback, each in its own
# folder with its own port and network configuration file, and waits for them.
#
#   scripts/netgame.sh N [--enet] [--headless] [--relay "RELAY OPTIONS"]
#                        [--dir DIR] [--port BASE] [--build DIR] [-- GAME ARGUMENTS]
#
# N           players, 2..16
# --enet      the ENet transport ("-netmode_stable"); the UDP transport by default
# --headless  SDL's dummy drivers (no windows, no sound); windows otherwise
# --relay     every datagram goes through the lossy relay (build/udp_relay),
#             e.g. --relay "--drop 5 --dup 3 --delay 10 --seed 1"
# --dir       the folders p0..p(N-1) go here (default run/net)
# --port      first port (default 21000); player folder i listens on BASE+i,
#             its relay socket is BASE+100+i
# --build     the build folder (default build)
# Without game arguments every copy starts episode 1, level 1 at once
# ("/v1 /l1"). Each folder holds the demo data set, a setup file with the title screens
# off and net.cfg; the game's log goes to out.log there.
#
# Sourced (". scripts/netgame.sh"), it only defines the functions, for tests:
#   netgame_prepare BUILD WORK N BASE RELAYED   folders, data and configuration files
#   netgame_relay   BUILD N BASE SECONDS OPTS   starts the relay in the background (pid in $netrelaypid)
#   netgame_launch  WORK N TIMEOUT CMD...       one process per folder (pids in ${netpids[@]})
set -u
. "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/net/ports.sh"

netgame_prepare() {
  local build=$1 work=$2 n=$3 base=$4 relayed=$5 i j
  ports_clear "$base" $((base + (relayed == 1 ? 100 : 0) + n - 1)) || return 1
  mkdir -p "$work"
  if [ ! -f "$work/vask3d_demo.grp" ]; then
    "$build/vaskgen" demo "$work/data.tmp" >/dev/null || return 1
    mv "$work/data.tmp/vask3d_demo.grp" "$work/vask3d_demo.grp" && rm -rf "$work/data.tmp"
  fi
  for ((i = 0; i < n; i++)); do
    local dir=$work/p$i
    rm -rf "$dir"; mkdir -p "$dir"
    ln -s "$work/vask3d_demo.grp" "$dir/vask3d_demo.grp"
    printf '[Misc]\nShowCinematics = 0\n[Screen Setup]\nMaxFPS = 60\n[Comm Setup]\nPlayerName = "P%d"\n' "$i" >"$dir/vask3d.cfg"
    {
      echo "interface 127.0.0.1:$((base + i))"
      echo "mode peer"
      for ((j = 0; j < n; j++)); do
        [ "$j" = "$i" ] && continue
        if [ "$relayed" = 1 ]; then echo "allow 127.0.0.1:$((base + 100 + j))"; else echo "allow 127.0.0.1:$((base + j))"; fi
      done
    } >"$dir/net.cfg"
  done
}

netgame_relay() {
  local build=$1 n=$2 base=$3 seconds=$4 opts=$5 i peers="" relays=""
  for ((i = 0; i < n; i++)); do
    peers+="${peers:+,}$((base + i))"
    relays+="${relays:+,}$((base + 100 + i))"
  done
  # shellcheck disable=SC2086
  "$build/udp_relay" --peers "$peers" --relays "$relays" $opts --seconds "$seconds" >"$work_relaylog" 2>&1 &
  netrelaypid=$!
}

netgame_launch() {
  local work=$1 n=$2 limit=$3 i
  shift 3
  netpids=()
  for ((i = 0; i < n; i++)); do
    (cd "$work/p$i" && exec timeout -k 5 "$limit" "$@" </dev/null >out.log 2>&1) &
    netpids+=($!)
    sleep 0.05   # ENet ids come from the clock's milliseconds
  done
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  n=${1:-}
  [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 2 ] && [ "$n" -le 16 ] || { sed -n '2,20p' "$0"; exit 2; }
  shift
  root=$(cd "$(dirname "$0")/.." && pwd)
  build=$root/build dir=$root/run/net base=21000 relay="" flag="" headless=0
  while [ $# -gt 0 ]; do
    case $1 in
      --enet) flag=-netmode_stable ;;
      --headless) headless=1 ;;
      --relay) relay=$2; shift ;;
      --dir) dir=$2; shift ;;
      --port) base=$2; shift ;;
      --build) build=$2; shift ;;
      --) shift; break ;;
      *) echo "unknown option $1"; exit 2 ;;
    esac
    shift
  done
  build=$(cd "$build" && pwd)
  mkdir -p "$dir"; dir=$(cd "$dir" && pwd)
  netgame_prepare "$build" "$dir" "$n" "$base" "$([ -n "$relay" ] && echo 1 || echo 0)" || exit 1
  if [ "$headless" = 1 ]; then export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy; fi
  netrelaypid=""
  work_relaylog=$dir/relay.log
  [ -n "$relay" ] && netgame_relay "$build" "$n" "$base" 86400 "$relay"
  [ $# -eq 0 ] && set -- /v1 /l1
  netgame_launch "$dir" "$n" 86400 "$build/vask3d" $flag -net net.cfg "$@"
  echo "started $n players in $dir (logs in p*/out.log)"
  status=0
  for pid in "${netpids[@]}"; do wait "$pid" || status=1; done
  [ -n "$netrelaypid" ] && kill "$netrelaypid" 2>/dev/null
  exit $status
fi

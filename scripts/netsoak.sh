#!/usr/bin/env bash
# Soak of network games: 16 headless copies of the game on loopback, each
# player driven by a scripted input sequence, for 10 minutes of game time
# (18000 tics) through the lossy relay at 5% loss with duplicates and
# reordering. Passes when every process ran every tic, none saw "Out Of
# Sync" and all world hashes are equal.
#   scripts/netsoak.sh [BUILD FOLDER] [PLAYERS] [TICS] [udp|enet]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
NETGAME_SOAK=${2:-16} NETGAME_TICS=${3:-18000} NETGAME_SOAK_MODE=${4:-udp} exec bash "$root/scripts/netgame_runs.sh" "$build"

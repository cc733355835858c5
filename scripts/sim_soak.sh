#!/usr/bin/env bash
# Soak of saved games and demos (outside check.sh): a long match of one
# scripted player and computer players on the second demo level, run plain,
# then saved and loaded back every few seconds of game time (the game state
# must stay the plain run's every tic), then recorded as a demo and played
# back (the playback's world must be the recorded one every tic). Each
# setting runs in the normal build; the sanitizer build's simsoak too if given.
#   scripts/sim_soak.sh [BUILD FOLDER (build)] [TICS (18000)] [PLAYERS ("2 8 16")] [EVERY (250)]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
tics=${2:-18000}
players=${3:-"2 8 16"}
every=${4:-250}
[ -x "$build/simsoak" ] || { echo "build simsoak first"; exit 2; }
status=0
for n in $players; do
  for seed in 1 31; do
    echo "== $n players, $tics tics, seed $seed, saved every $every tics"
    "$build/simsoak" --players "$n" --tics "$tics" --every "$every" --seed "$seed" || status=1
  done
done
[ $status = 0 ] && echo "sim_soak: saved games and demos kept every tic" || echo "sim_soak: FAILED"
exit $status

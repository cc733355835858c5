#!/usr/bin/env bash
# Network games across processes in the test run: 2 and 4 copies of the game
# over both transports through the lossy relay, all world hashes equal tic
# for tic, and a changed script caught (scripts/netgame_runs.sh).
exec bash "$(dirname "$0")/../../scripts/netgame_runs.sh" "$1"

#!/usr/bin/env bash
# Builds the game, generates the demo data set and starts the game on it.
set -eu
cd "$(dirname "$0")"
./scripts/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vask3d vaskgen
mkdir -p run
./build/vaskgen demo run
cd run
exec ../build/vask3d "$@"

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need, when they are missing.
set -eu
want="build-essential cmake pkg-config libsdl1.2-dev libsdl-mixer1.2-dev libenet-dev libfluidsynth-dev timgm6mb-soundfont libgtest-dev libbenchmark-dev clang lld libclang-rt-14-dev xvfb x11-apps xauth xdotool"
missing=""
for p in $want; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi

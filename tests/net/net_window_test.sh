#!/usr/bin/env bash
# A network game in real windows: two copies of the game on loopback, each in
# a window on a private X server of its own. The forward key held in the
# first window walks the first player ahead, and the second machine's window
# shows that player move (its picture changes while its own player stands).
# No monsters ("/m"), so nothing else moves in either picture.
# Skipped where Xvfb, xdotool or xwd is missing.
set -u
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
for p in Xvfb xdotool xwd; do
  command -v "$p" >/dev/null || { echo "SKIPPED: $p is not installed"; exit 0; }
done
. "$root/scripts/netgame.sh"
work=$(mktemp -d /tmp/vask_netwindow.XXXXXX)
xpids=()
netpids=()
trap 'kill ${netpids[*]:-} 2>/dev/null; kill ${xpids[*]:-} 2>/dev/null; [ -n "${NETWINDOW_KEEP:-}" ] || rm -rf "$work"' EXIT
unset SDL_VIDEODRIVER   # the display driver takes x11 from DISPLAY
export SDL_AUDIODRIVER=dummy

# a private X server; its display number goes to the file $1
start_x() {
  Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp -noreset 5>"$1" >/dev/null 2>&1 &
  xpids+=($!)
  for ((i = 0; i < 150; i++)); do [ -s "$1" ] && break; sleep 0.1; done
  [ -s "$1" ] || { echo "FAIL: Xvfb reported no display"; exit 1; }
}
start_x "$work/display0"
start_x "$work/display1"
display=(":$(head -1 "$work/display0")" ":$(head -1 "$work/display1")")

# a window's picture as a checksum of its pixels
shot() {
  xwd -silent -display "${display[$1]}" -root -out "$work/shot$1.xwd" 2>/dev/null
  md5sum <"$work/shot$1.xwd" | cut -d' ' -f1
}
# waits until window $1 shows the same picture twice a second apart
settled() {
  local a b i
  a=$(shot "$1")
  for ((i = 0; i < 40; i++)); do
    sleep 1
    b=$(shot "$1")
    [ "$a" = "$b" ] && { echo "$b"; return 0; }
    a=$b
  done
  return 1
}

# ports of this test's own range (16000-16999, tests/net/ports.sh), apart from the other network tests'
base=$((16000 + ($$ % 50) * 20))
netgame_prepare "$build" "$work" 2 "$base" 0 || { echo "FAIL: no data set"; exit 1; }
for i in 0 1; do
  (cd "$work/p$i" && DISPLAY=${display[$i]} exec timeout -k 5 120 "$build/vask3d" -net net.cfg /v1 /l1 /m \
    </dev/null >out.log 2>&1) &
  netpids+=($!)
done
for i in 0 1; do
  for ((k = 0; k < 600; k++)); do grep -q "filename=" "$work/p$i/out.log" 2>/dev/null && break; sleep 0.1; done
  grep -q "filename=" "$work/p$i/out.log" || { echo "FAIL: player $i never entered the level"; tail -20 "$work/p$i/out.log"; exit 1; }
done
before0=$(settled 0) || { echo "FAIL: the first window never stood still"; exit 1; }
before1=$(settled 1) || { echo "FAIL: the second window never stood still"; exit 1; }

[ -n "${NETWINDOW_KEEP:-}" ] && cp "$work/shot0.xwd" "$work/before0.xwd" && cp "$work/shot1.xwd" "$work/before1.xwd"
# the forward key, held in the first window for a second and a half
DISPLAY=${display[0]} xdotool mousemove 320 240
DISPLAY=${display[0]} xdotool keydown Up
sleep 1.5
DISPLAY=${display[0]} xdotool keyup Up
after0=$(settled 0) || { echo "FAIL: the first window never stood still after the walk"; exit 1; }
after1=$(settled 1) || { echo "FAIL: the second window never stood still after the walk"; exit 1; }
status=0
if [ "$before0" = "$after0" ]; then echo "FAIL: the key did not move the first player in its own window"; status=1; fi
if [ "$before1" = "$after1" ]; then echo "FAIL: the second machine's window did not show the first player move"; status=1; fi
for i in 0 1; do
  if grep -q "Out Of Sync" "$work/p$i/out.log"; then echo "FAIL: player $i saw Out Of Sync"; status=1; fi
done
[ $status = 0 ] && echo "ok: the first player's walk shows in the second machine's window"
if [ $status != 0 ]; then for i in 0 1; do echo "--- player $i"; tail -8 "$work/p$i/out.log"; done; fi
exit $status

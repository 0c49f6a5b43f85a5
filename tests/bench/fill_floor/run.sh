#!/usr/bin/env bash
# The floor under the screens benchmark's ratios: CPU per frame of Qt's own QML runner showing a
# bare animated window, and the same window over one and two full-window pictures, under Xvfb with
# llvmpipe (threaded render loop, about 60 frames per second). Prints ms of CPU per frame and the
# ratio to the bare window, each measured over 8 s after 3 s of warm-up.
#   tests/bench/fill_floor/run.sh [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-2}
qml=/usr/lib/qt6/bin/qml
[ -x "$qml" ] || { echo "needs Qt's qml runner (Debian qml-qt6; scripts/install-deps installs it)" >&2; exit 2; }
if [ -z "${ORVEX_FILL_FLOOR_IN_X:-}" ]; then
  export ORVEX_FILL_FLOOR_IN_X=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=rhi QSG_RHI_BACKEND=opengl QSG_RENDER_LOOP=threaded
measure() {
  "$qml" "$here/fill_floor.qml" -- "$1" >/dev/null 2>&1 &
  local pid=$!
  sleep 3
  local t0 t1
  t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep 8
  t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  # Clock ticks of 10 ms over 8 s, at 60 frames per second.
  echo "$t0 $t1" | awk '{printf "%.2f", ($2 - $1) * 10 / 8 / 60}'
}
for round in $(seq 1 "$rounds"); do
  bare=$(measure bare)
  printf "round %d: bare %s ms/frame" "$round" "$bare"
  for mode in rect layer layers; do
    ms=$(measure "$mode")
    printf ", %s %s (%sx)" "$mode" "$ms" "$(echo "$ms $bare" | awk '{printf "%.1f", $1 / $2}')"
  done
  printf "\n"
done

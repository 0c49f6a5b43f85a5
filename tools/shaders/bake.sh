#!/usr/bin/env bash
# Bakes the shaders into assets/shaders/*.qsb (needs qsb from Debian qt6-shader-baker).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../../assets/shaders"
qsb=${QSB:-/usr/lib/qt6/bin/qsb}
mkdir -p "$out"
for f in "$here"/*.frag "$here"/*.vert; do
  "$qsb" --glsl "100 es,120,150" --hlsl 50 --msl 12 -o "$out/$(basename "$f").qsb" "$f"
done

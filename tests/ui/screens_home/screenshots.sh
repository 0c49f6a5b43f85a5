#!/usr/bin/env bash
# Screenshots of the home screen and its sheets (English and Russian) under Xvfb with real OpenGL.
#   tests/ui/screens_home/screenshots.sh [output-dir]     (default: build/<name>/screenshots/home)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
name=${ORVEX_BUILD_NAME:-debug}
build="$root/build/$name"
out=${1:-"$build/screenshots/home"}
cmake --build "$build" --target tst_home_screen --parallel 2 >/dev/null
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=rhi QSG_RHI_BACKEND=opengl ORVEX_HOME_SHOTS="$out"
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/ui/screens_home/tst_home_screen"

#!/usr/bin/env bash
# Renders the kit gallery, the splash and the first routes to PNG files with real OpenGL
# (llvmpipe) under Xvfb, for people to look at.
#   tests/ui/screenshots.sh [output-dir]     (default: build/<name>/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
name=${ORVEX_BUILD_NAME:-debug}
build="$root/build/$name"
out=${1:-"$build/screenshots"}
cmake --build "$build" --target orvex_screenshots --parallel 2 >/dev/null
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=rhi QSG_RHI_BACKEND=opengl
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/ui/screenshots/orvex_screenshots" "$out"

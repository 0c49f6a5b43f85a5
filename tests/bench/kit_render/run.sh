#!/usr/bin/env bash
# Builds and runs the rendering benchmark under Xvfb with real OpenGL (llvmpipe).
#   tests/bench/kit_render/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build="$root/build/${ORVEX_BUILD_NAME:-debug}"
cmake --build "$build" --target bench_kit_render --parallel 2 >/dev/null
# A real X window and the threaded render loop, as Qt's own qml tool runs a scene.
unset QT_QPA_PLATFORM
export QT_QUICK_BACKEND=rhi QSG_RHI_BACKEND=opengl
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/bench/kit_render/bench_kit_render"

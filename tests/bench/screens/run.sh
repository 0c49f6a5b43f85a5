#!/usr/bin/env bash
# Builds and runs the screens benchmark under Xvfb with real OpenGL (llvmpipe), inside a private
# D-Bus session and keyring for the sign-in.
#   tests/bench/screens/run.sh [--repeat N] [--seconds S] [--route /path ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build="$root/build/${ORVEX_BUILD_NAME:-debug}"
cmake --build "$build" --target bench_screens --parallel 2 >/dev/null
# A real X window, as a user's client has: the unmapped-window figure needs one.
unset QT_QPA_PLATFORM
export QT_QUICK_BACKEND=rhi QSG_RHI_BACKEND=opengl
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$root/tests/support/with-keyring.sh" \
  "$build/tests/bench/screens/bench_screens" "$@"

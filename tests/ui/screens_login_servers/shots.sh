#!/usr/bin/env bash
# Renders the login and servers screens to PNG files under Xvfb with real OpenGL (llvmpipe).
#   tests/ui/screens_login_servers/shots.sh [output-dir]   (default: build/<name>/screenshots-login-servers)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
name=${ORVEX_BUILD_NAME:-debug}
build="$root/build/$name"
out=${1:-"$build/screenshots-login-servers"}
cmake --build "$build" --target orvex_screens_login_servers_shots --parallel 2 >/dev/null
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=rhi QSG_RHI_BACKEND=opengl
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/ui/screens_login_servers/orvex_screens_login_servers_shots" "$out"

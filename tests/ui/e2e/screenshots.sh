#!/usr/bin/env bash
# Screenshots of the whole client, in English and in Russian, taken while the end-to-end run
# drives it against the stand-ins: login (both steps), home disconnected and connected, the server
# sheet, the manage sheet, the servers screen and an account without a plan. Real OpenGL
# (llvmpipe) under Xvfb.
#   tests/ui/e2e/screenshots.sh [output-dir]     (default: build/<name>/screenshots/client)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
name=${ORVEX_BUILD_NAME:-debug}
build="$root/build/$name"
out=${1:-"$build/screenshots/client"}
cmake --build "$build" --target tst_end_to_end --parallel 2 >/dev/null
export QT_QUICK_BACKEND=rhi QSG_RHI_BACKEND=opengl ORVEX_E2E_SHOTS="$out"
unset QT_QPA_PLATFORM
for language in en ru; do
  ORVEX_E2E_LANGUAGE=$language xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$root/tests/support/with-keyring.sh" "$build/tests/ui/e2e/tst_end_to_end"
done
echo "screenshots in $out"

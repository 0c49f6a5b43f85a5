#!/usr/bin/env bash
# Renders screens to PNG files with real OpenGL (llvmpipe) under Xvfb, for people to look at.
#   tests/ui/screenshots.sh [set] [output-dir]      (default output: build/<name>/screenshots/<set>)
# Sets:
#   client   the whole client driven by the end-to-end run against the stand-ins, in English and
#            Russian: login (both steps), home disconnected, connected and reconnecting (sing-box
#            killed under it), server sheet, manage sheet, servers screen, the engine log, settings,
#            a legal document, language, support with a sent ticket, profile with its e-mail and
#            delete dialogs, an account without a plan (default)
#   kit      the control gallery, the splash and the first routes
#   screens  the login and servers screens over scripted services
#   home     the home screen and its sheets over scripted services, in English and Russian (with
#            Reconnecting… after a drop)
#   account  the balance, plan configurator, devices (with its sheet) and bonuses screens, walked
#            from home against the stand-ins, in English and Russian
#   keyboard the focus ring on the controls the keyboard walk reaches (login, home, sheet, settings,
#            balance)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/${ORVEX_BUILD_NAME:-debug}"
set_name=${1:-client}
out=${2:-"$build/screenshots/$set_name"}
xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }
export QT_QUICK_BACKEND=rhi QSG_RHI_BACKEND=opengl

case "$set_name" in
  client)
    cmake --build "$build" --target tst_end_to_end --parallel 2 >/dev/null
    # A real X window rather than offscreen: the same path a user's client takes.
    unset QT_QPA_PLATFORM
    for language in en ru; do
      ORVEX_E2E_SHOTS="$out" ORVEX_E2E_LANGUAGE=$language \
        xvfb "$root/tests/support/with-keyring.sh" "$build/tests/ui/e2e/tst_end_to_end"
    done
    ;;
  kit)
    cmake --build "$build" --target orvex_screenshots --parallel 2 >/dev/null
    QT_QPA_PLATFORM=offscreen xvfb "$build/tests/ui/screenshots/orvex_screenshots" "$out"
    ;;
  screens)
    cmake --build "$build" --target orvex_screens_login_servers_shots --parallel 2 >/dev/null
    QT_QPA_PLATFORM=offscreen xvfb "$build/tests/ui/screens_login_servers/orvex_screens_login_servers_shots" "$out"
    ;;
  home)
    cmake --build "$build" --target tst_home_screen --parallel 2 >/dev/null
    QT_QPA_PLATFORM=offscreen ORVEX_HOME_SHOTS="$out" xvfb "$build/tests/ui/screens_home/tst_home_screen"
    ;;
  account)
    cmake --build "$build" --target tst_account_walk --parallel 2 >/dev/null
    unset QT_QPA_PLATFORM
    for language in en ru; do
      ORVEX_ACCOUNT_SHOTS="$out" ORVEX_ACCOUNT_LANGUAGE=$language \
        xvfb "$root/tests/support/with-keyring.sh" "$build/tests/ui/account_walk/tst_account_walk"
    done
    ;;
  keyboard)
    # The keyboard walk's focus rings, drawn by a real X window.
    cmake --build "$build" --target tst_keyboard_walk --parallel 2 >/dev/null
    unset QT_QPA_PLATFORM
    ORVEX_KEYBOARD_SHOTS="$out" xvfb "$root/tests/support/with-keyring.sh" "$build/tests/ui/keyboard/tst_keyboard_walk"
    ;;
  *)
    echo "screenshots: unknown set '$set_name' (client, kit, screens, home, account, keyboard)" >&2
    exit 2
    ;;
esac
echo "screenshots in $out"

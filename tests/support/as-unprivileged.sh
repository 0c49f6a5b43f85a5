#!/usr/bin/env bash
# Runs a command as an unprivileged user: as nobody (uid 65534, no groups, no capability) when
# called as root, as the caller otherwise.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec "$@"; fi
cd /
exec setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all -- env -u XDG_RUNTIME_DIR HOME=/nonexistent "$@"

#!/usr/bin/env bash
# The real client, as a user starts it, measured from outside its process at the home screen,
# disconnected and connected, against the screens benchmark's bare window: VmRSS from
# /proc/<pid>/status and the resident pages of each mapping from /proc/<pid>/smaps.
#   tests/bench/screens/outside.sh [--repeat N] [--settle S] [--env NAME=VALUE ...]
# The client is built against the stand-in backend on loopback (as scripts/run builds it, in a
# build of its own); the demo account's session is handed to it as a user's earlier sign-in would
# have left it. Everything runs as an unprivileged user: the helper's stand-in sing-box makes no
# TUN and no route, so the machine's network stays as it is. --env sets a variable for both the
# client and the bare window (e.g. --env LP_NUM_THREADS=1) to measure what it changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
port=${ORVEX_BENCH_BACKEND_PORT:-18787}
repeat=3 settle=8 extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat) repeat=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --env) extra+=("$2"); shift 2 ;;
    --inner) shift; break ;;
    *) echo "usage: outside.sh [--repeat N] [--settle S] [--env NAME=VALUE ...]" >&2; exit 2 ;;
  esac
done

if [ "${1:-}" != "inner" ]; then
  bench_build="$root/build/${ORVEX_BUILD_NAME:-debug}"
  loop_build="$root/build/bench-loopback"
  cmake --build "$bench_build" --target bench_screens --parallel 2 >/dev/null
  ORVEX_BUILD_NAME=bench-loopback ORVEX_BUILD_TARGETS="OrvexProxy orvexproxy-helper dev-backend singbox-standin" \
    "$root/scripts/build" "-DORVEX_API_HOST=http://127.0.0.1:$port" "-DORVEX_PROMO_CODES=ORVEX100;WELCOME" >/dev/null
  # The helper refuses a sing-box or settings that others may change: both are root's, read-only.
  conf=$(mktemp -d)
  trap 'rm -rf "$conf"' EXIT
  cp "$loop_build/tools/singbox-standin/singbox-standin" "$conf/sing-box"
  printf 'sing-box = %s\n' "$conf/sing-box" >"$conf/helper.conf"
  chmod 0755 "$conf" "$conf/sing-box"
  chmod 0644 "$conf/helper.conf"
  unset QT_QPA_PLATFORM
  export QT_QUICK_BACKEND=rhi QSG_RHI_BACKEND=opengl
  pass=()
  for e in "${extra[@]}"; do pass+=(--env "$e"); done
  "$root/tests/support/as-unprivileged.sh" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$root/tests/support/with-keyring.sh" "$root/tests/bench/screens/outside.sh" --repeat "$repeat" --settle "$settle" \
    "${pass[@]}" --inner inner \
    "$loop_build" "$bench_build/tests/bench/screens/bench_screens" "$conf/helper.conf"
  exit
fi

loop_build=$2 bench=$3 helper_conf=$4
state=$(mktemp -d)
pids=()
stop_all() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$state"
}
trap stop_all EXIT
for e in "${extra[@]}"; do export "${e?}"; done

"$loop_build/tools/dev-backend/dev-backend" --port "$port" --demo >"$state/backend.log" &
pids+=($!)
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
export ORVEX_HELPER_SOCKET="$state/helper.sock"
"$loop_build/orvexproxy-helper" --socket "$ORVEX_HELPER_SOCKET" --config "$helper_conf" >"$state/helper.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$ORVEX_HELPER_SOCKET" ] && break; sleep 0.1; done

# The demo account's session, signed in once through the stand-in's e-mail code.
api="http://127.0.0.1:$port/api/v1/app"
email=demo@orvex.test
curl -sf -X POST "$api/auth/email/request" -H 'Content-Type: application/json' -d "{\"email\":\"$email\"}" >/dev/null
code=$(sed -n "s/.*sign-in code for $email: \([0-9]*\).*/\1/p" "$state/backend.log" | tail -1)
token=$(curl -sf -X POST "$api/auth/email/verify" -H 'Content-Type: application/json' \
  -d "{\"email\":\"$email\",\"code\":\"$code\"}" | sed -n 's/.*"access_token" *: *"\([^"]*\)".*/\1/p')
if [ -z "$token" ]; then echo "outside: the stand-in gave no session" >&2; exit 1; fi

home="$state/home"
mkdir -p "$home/config/OrvexProxy" "$home/run"
chmod 700 "$home/run"
# A session kept from an earlier version's preferences: the client moves it to the keyring itself.
# Later launches keep what the client wrote (its device id: a new one each launch would soon
# reach the account's device limit).
conf="$home/config/OrvexProxy/OrvexProxy.conf"
printf '[General]\norvex_jwt=%s\nsettings.language=en\nsettings.autoConnect=false\n' "$token" >"$conf"
prefs() { sed -i "s/^settings.autoConnect=.*/settings.autoConnect=$1/" "$conf"; }

rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status"; }
# Resident KiB per mapping, summed by file (anonymous memory as [anon], the heap as [heap]).
mappings() {
  awk '/^[0-9a-f]+-[0-9a-f]+ /{name=($6==""?"[anon]":$6)} /^Rss:/{sum[name]+=$2}
       END{for (n in sum) if (sum[n] >= 1024) printf "%8.1f MiB  %s\n", sum[n]/1024, n}' "/proc/$1/smaps" | sort -rn | head -"${2:-12}"
}

measure() {  # name, then the command
  local name=$1; shift
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$home/run" "$@" >"$state/$name.out" 2>&1 &
  local pid=$!
  sleep "$settle"
  if ! kill -0 "$pid" 2>/dev/null; then echo "outside: $name ended early:" >&2; tail -5 "$state/$name.out" >&2; exit 1; fi
  local kib
  kib=$(rss "$pid")
  echo "$name $kib" >>"$state/figures"
  if [ "$round" -eq "$repeat" ]; then
    echo "--- $name, round $round: VmRSS $((kib / 1024)) MiB; rollup:"
    grep -E '^(Rss|Pss_Anon|Pss_File|Anonymous)' "/proc/$pid/smaps_rollup" | sed 's/^/    /'
    mappings "$pid" 14 | sed 's/^/    /'
  fi
  if [ "$name" = connected ] && ! grep -q 'tunnel up' "$state/$name.out"; then
    echo "outside: the client did not connect:" >&2
    tail -5 "$state/$name.out" >&2
    exit 1
  fi
  local child
  for child in $(pgrep -P "$pid"); do kill "$child"; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

for round in $(seq "$repeat"); do
  measure bare "$bench" bare
  prefs false
  # ORVEX_BENCH_CLIENT_WRAP (e.g. "heaptrack -o /some/dir/home") runs the client under a tool.
  measure home ${ORVEX_BENCH_CLIENT_WRAP:-} "$loop_build/OrvexProxy"
  prefs true
  measure connected "$loop_build/OrvexProxy"
done

echo
echo "resident memory from outside, ${settle} s after start (median [min..max] of $repeat)${extra:+, with ${extra[*]}}:"
for name in bare home connected; do
  awk -v n="$name" '$1==n{print $2}' "$state/figures" | sort -n | awk -v n="$name" '
    {v[NR]=$1} END{m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "  %-10s %6.1f MiB [%.1f..%.1f]\n", n, m/1024, v[1]/1024, v[NR]/1024}'
done | tee "$state/medians"
awk '{gsub(/MiB/,""); m[$1]=$2} END{printf "  home/bare %.2fx, connected/bare %.2fx\n", m["home"]/m["bare"], m["connected"]/m["bare"]}' "$state/medians"

#!/usr/bin/env bash
# The whole program idle: its window hidden, no warning shown, no task due within the hour, N
# tasks (1,000 unless told) of every repeat kind. Prints the CPU time its start took, and how
# often its threads wake (context switches of every thread, from /proc) over a quiet stretch
# once the start is over.
# With "network" after the first three arguments the update checker has a server on loopback to
# ask (it then sleeps for its two hours) and a message waits in the outbox for a feedback service
# that does not answer (its sender tries every five seconds). With "desktop" the program runs on
# a desktop as a user has it: an X display (Xvfb, the xcb platform) and a session bus of its own,
# with no tray on either; with "tray" as well, a StatusNotifier host is on that bus from the
# start (the test suite's stand-in for a panel's watcher).
#   bench/program_idle.sh [build folder] [tasks] [seconds] [network] [desktop [tray]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tasks=${2:-1000}
seconds=${3:-20}
network=
desktop=
tray=
for word in "${@:4}"; do
  case "$word" in
    network) network=network ;;
    desktop) desktop=desktop ;;
    tray) desktop=desktop tray=tray ;;
    *) echo "program_idle: unknown word $word" >&2; exit 2 ;;
  esac
done

dir=$(mktemp -d)
pid=
server=
helpers=()
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  for helper in "${helpers[@]}"; do kill "$helper" 2>/dev/null && wait "$helper" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT

cp "$build/bin/zorvat" "$build/bin/zorvat-desktop" "$build/bin/Zorvat.dat" "$dir/"
# Lock and run-program tasks of every repeat kind, on dates all over the year, at the clock time
# two hours from now: whatever the date, none is due (or warns, a minute ahead) within the hour.
due=$(date -d '+2 hours' +%H:%M)
sqlite3 "$dir/Zorvat.dat" "UPDATE Config SET RunMinimized = 1, ShowAbout = 0, Snooze = 60;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $tasks)
  INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active)
  SELECT i, '', printf('%d/%02d/%02d', CASE i % 4 WHEN 0 THEN 1499 ELSE 1404 END, 1 + i % 12, 1 + i % 28),
    '$due', CASE i % 2 WHEN 0 THEN 4 ELSE 9 END, 1 + i % 4, 1 FROM n;"
mkdir -m 700 "$dir/run" "$dir/config"
if [ "$network" = network ]; then
  mkdir -p "$dir/www/version" "$dir/config/Zorvat.outbox"
  echo 0.1 > "$dir/www/version/Zorvat"
  python3 -m http.server 0 --bind 127.0.0.1 --directory "$dir/www" > "$dir/server.log" 2>&1 &
  server=$!
  for _ in $(seq 50); do grep -q "port" "$dir/server.log" && break; sleep 0.1; done
  port=$(grep -o 'port [0-9]*' "$dir/server.log" | head -1 | cut -d' ' -f2)
  # No one listens on the feedback service's port.
  printf '[Server]\nUP=http://127.0.0.1:%s\nOffer=127.0.0.1:9\n' "$port" > "$dir/zorvat.ini"
  printf 'n\ne\nt\ns\nb\n' > "$dir/config/Zorvat.outbox/waiting.offer"
fi

display=()
bus="unix:path=$dir/no-bus"
if [ -n "$desktop" ]; then
  Xvfb -displayfd 3 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
  helpers+=($!)
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
  dbus-daemon --session --nofork --print-address=3 3>"$dir/bus" >/dev/null 2>&1 &
  helpers+=($!)
  for _ in $(seq 100); do [ -s "$dir/bus" ] && break; sleep 0.1; done
  bus=$(head -1 "$dir/bus")
  display=(DISPLAY=":$(head -1 "$dir/display")" QT_QPA_PLATFORM=xcb)
  if [ -n "$tray" ]; then
    DBUS_SESSION_BUS_ADDRESS="$bus" /usr/bin/python3 -m dbusmock --session \
      --template tests/support/status_notifier_watcher.py >/dev/null 2>&1 &
    helpers+=($!)
    for _ in $(seq 100); do
      DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null | grep -q true && break
      sleep 0.1
    done
  fi
else
  display=(QT_QPA_PLATFORM=offscreen)
fi

env XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" "${display[@]}" \
  DBUS_SESSION_BUS_ADDRESS="$bus" "$dir/zorvat" 2>"$dir/stderr" &
pid=$!

# "thread-id switches" for every thread alive now.
switches() {
  for status in /proc/"$pid"/task/*/status; do
    awk -v tid="$(basename "$(dirname "$status")")" '/ctxt_switches/ { s += $2 } END { print tid, s + 0 }' \
      "$status" 2>/dev/null || true
  done
}

# The start is over once the program has used no CPU time for a second.
cpu() { awk '{ print $14 + $15 }' /proc/"$pid"/stat; }
last=-1
for _ in $(seq 60); do
  sleep 1
  now=$(cpu)
  [ "$now" = "$last" ] && break
  last=$now
done
threads=$(ls /proc/"$pid"/task | wc -l)
awk -v t="$tasks" -v c="$last" -v hz="$(getconf CLK_TCK)" \
  'BEGIN { printf "program start, %d tasks: %.2f s of CPU until idle\n", t, c / hz }'
switches > "$dir/before"
sleep "$seconds"
switches > "$dir/after"
# A thread that ended meanwhile takes its count along; one that began counts from zero.
where="${network:+ with its network services}"
[ -n "$desktop" ] && where+=" on a desktop $([ -n "$tray" ] && echo with || echo without) a tray"
awk -v s="$seconds" -v t="$tasks" -v th="$threads" -v n="$where" '
  FNR == NR { before[$1] = $2; next }
  { d += $2 - (($1 in before) ? before[$1] : 0) }
  END { printf "program idle%s, %d tasks, %d threads: %.2f wake-ups a second over %d s\n", n, t, th, d / s, s }
' "$dir/before" "$dir/after"

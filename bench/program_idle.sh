#!/usr/bin/env bash
# The whole program idle: its window hidden, no warning shown, no task due within the hour, N
# tasks (1,000 unless told) of every repeat kind. Prints the CPU time its start took, and how
# often its threads wake (context switches of every thread, from /proc) over a quiet stretch
# once the start is over.
# With "network" as the fourth argument the update checker has a server on loopback to ask (it
# then sleeps for its two hours) and a message waits in the outbox for a feedback service that
# does not answer (its sender tries every five seconds).
#   bench/program_idle.sh [build folder] [tasks] [seconds] [network]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tasks=${2:-1000}
seconds=${3:-20}
network=${4:-}

dir=$(mktemp -d)
pid=
server=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

cp "$build/bin/zorvat" "$build/bin/Zorvat.dat" "$dir/"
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

XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" QT_QPA_PLATFORM=offscreen \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" "$dir/zorvat" 2>"$dir/stderr" &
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
awk -v s="$seconds" -v t="$tasks" -v th="$threads" -v n="${network:+ with its network services}" '
  FNR == NR { before[$1] = $2; next }
  { d += $2 - (($1 in before) ? before[$1] : 0) }
  END { printf "program idle%s, window hidden, %d tasks, %d threads: %.2f wake-ups a second over %d s\n", n, t, th, d / s, s }
' "$dir/before" "$dir/after"

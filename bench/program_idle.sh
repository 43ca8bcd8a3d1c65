#!/usr/bin/env bash
# The whole program idle: its window hidden, no task due within the hour, N tasks (1,000 unless
# told). Prints how often its threads wake (context switches of every thread, from /proc) over a
# quiet stretch after the start.
#   bench/program_idle.sh [build folder] [tasks] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tasks=${2:-1000}
seconds=${3:-20}

dir=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

cp "$build/bin/zorvat" "$build/bin/Zorvat.dat" "$dir/"
# Yearly lock tasks far ahead: every runner counts, none warns or acts.
sqlite3 "$dir/Zorvat.dat" "UPDATE Config SET RunMinimized = 1, ShowAbout = 0;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $tasks)
  INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active)
  SELECT i, '', '1499/01/01', '03:00', 4, 4, 1 FROM n;"
mkdir -m 700 "$dir/run" "$dir/config"

XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" QT_QPA_PLATFORM=offscreen \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" "$dir/zorvat" 2>"$dir/stderr" &
pid=$!

switches() {
  local total=0 n
  for status in /proc/"$pid"/task/*/status; do
    n=$(awk '/ctxt_switches/ { s += $2 } END { print s + 0 }' "$status" 2>/dev/null || echo 0)
    total=$((total + n))
  done
  echo "$total"
}

sleep 3  # the start settles
threads=$(ls /proc/"$pid"/task | wc -l)
before=$(switches)
sleep "$seconds"
after=$(switches)
awk -v d=$((after - before)) -v s="$seconds" -v t="$tasks" -v th="$threads" \
  'BEGIN { printf "program idle, window hidden, %d tasks, %d threads: %.2f wake-ups a second over %d s\n", t, th, d / s, s }'

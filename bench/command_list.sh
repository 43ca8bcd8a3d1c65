#!/usr/bin/env bash
# `zorvat list --json` with N tasks (10,000 unless told): on the database while no copy runs,
# and through a running copy over a private session bus. Prints the median wall time of R runs
# (9 unless told) of each, beside that of `true`, the cost of starting any process here; then
# the time of one import of those N tasks into the running copy, whose window lists them all.
#   bench/command_list.sh [build folder] [tasks] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tasks=${2:-10000}
runs=${3:-9}

dir=$(mktemp -d)
pid=
bus=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$bus" ] && kill "$bus" 2>/dev/null && wait "$bus" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

cp "$build/bin/zorvat" "$build/bin/zorvat-desktop" "$build/bin/Zorvat.dat" "$dir/"
# Tasks of every repeat kind on dates all over the year; their next runs are worked out for the list.
sqlite3 "$dir/Zorvat.dat" "UPDATE Config SET RunMinimized = 1, ShowAbout = 0, Snooze = 60;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $tasks)
  INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active)
  SELECT i, 'task ' || i, printf('%d/%02d/%02d', CASE i % 4 WHEN 0 THEN 1499 ELSE 1404 END, 1 + i % 12, 1 + i % 28),
    '23:59', CASE i % 2 WHEN 0 THEN 4 ELSE 9 END, 1 + i % 4, 1 FROM n;"
mkdir -m 700 "$dir/run" "$dir/config"
export XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" QT_QPA_PLATFORM=offscreen
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"

# The median, in milliseconds, of `runs` runs of the command.
median() {
  local times=() start end
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}

idle=$(median true)
direct=$(median "$dir/zorvat" list --json)
count=$("$dir/zorvat" list --json | grep -o '"id":' | wc -l)

dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" 2>/dev/null &
bus=$!
for _ in $(seq 50); do [ -S "$dir/bus" ] && break; sleep 0.1; done
"$dir/zorvat" 2>"$dir/stderr" &
pid=$!
# Ready once the copy answers and has done what it does at its start (its runners, its list):
# its CPU time stands still for half a second.
for _ in $(seq 200); do "$dir/zorvat" next >/dev/null 2>&1 && break; sleep 0.1; done
cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
for _ in $(seq 60); do
  before=$(cpu)
  sleep 0.5
  [ "$(cpu)" = "$before" ] && break
done
through=$(median "$dir/zorvat" list --json)
call=$(median busctl --user call org.zorvat.Zorvat /org/zorvat/Zorvat org.zorvat.Zorvat1 ListTasks b true)
version=$(median "$dir/zorvat" --version)
served=$("$dir/zorvat" list --json | grep -o '"id":' | wc -l)

echo "list --json, $count tasks on the database (no copy running): $direct ms (median of $runs)"
echo "list --json, $served tasks through the running copy:          $through ms (median of $runs)"
echo "the ListTasks call alone (busctl):                           $call ms (median of $runs)"
echo "zorvat --version (the start of the executable):               $version ms (median of $runs)"
echo "true:                                                         $idle ms (median of $runs)"

"$dir/zorvat" export "$dir/tasks.json"
start=$(date +%s%N)
"$dir/zorvat" import "$dir/tasks.json" >/dev/null
end=$(date +%s%N)
after=$("$dir/zorvat" list --json | grep -o '"id":' | wc -l)
echo "import of $served tasks into the running copy (then $after): $(((end - start) / 1000000)) ms (one run)"

#!/usr/bin/env bash
# An installed copy (cmake --install into a temporary DESTDIR): its files where the standards
# put them, and fresh users who each get a database of their own, made for them alone from the
# delivered copy, also root and users of an install of their own (whose share/zorvat/ may be the
# user's own data folder: the delivered copy has a folder of its own there); a user's database
# that others may read is made the user's alone at the start, said once; without a delivered copy
# a fresh user's start ends with the database message.
#   install_test.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
chmod 755 "$work"  # the fresh users reach their homes inside
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
for file in usr/bin/zorvat usr/libexec/zorvat/zorvat-desktop usr/share/zorvat/delivered/Zorvat.dat usr/share/zorvat/Zorvat.qch usr/share/zorvat/holidays.txt usr/share/applications/org.zorvat.Zorvat.desktop \
  usr/share/metainfo/org.zorvat.Zorvat.metainfo.xml usr/share/icons/hicolor/scalable/apps/org.zorvat.Zorvat.svg \
  usr/share/icons/hicolor/16x16/apps/org.zorvat.Zorvat.png usr/share/icons/hicolor/256x256/apps/org.zorvat.Zorvat.png \
  usr/share/doc/zorvat/copyright usr/share/doc/zorvat/changelog.Debian.gz usr/share/man/man1/zorvat.1.gz \
  usr/share/bash-completion/completions/zorvat; do
  [ -f "$root/$file" ] || fail "$file is not installed"
done
# bash reads the completion file without complaint and completes a command from it.
completed=$(bash --norc -c 'source "$1"; COMP_WORDS=(zorvat li); COMP_CWORD=1; _zorvat; echo "${COMPREPLY[*]}"' _ \
  "$root/usr/share/bash-completion/completions/zorvat" 2>&1) || fail "bash cannot load the completion: $completed"
[ "$completed" = list ] || fail "zorvat li completes to \"$completed\", not list"
[ "$(stat -c %a "$build/delivered/Zorvat.dat")" = 644 ] || fail "the build's delivered database is not readable by whoever installs it"
[ "$(stat -c %a "$root/usr/share/zorvat/delivered/Zorvat.dat")" = 644 ] || fail "the delivered database is not readable by every user"
[ ! -e "$root/usr/share/zorvat/Zorvat.dat" ] || fail "the delivered database lies where a user's own would"
desktop-file-validate "$root/usr/share/applications/org.zorvat.Zorvat.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.zorvat.Zorvat.metainfo.xml" >/dev/null || fail "metainfo"
delivered=$(sha256sum < "$root/usr/share/zorvat/delivered/Zorvat.dat")

# A fresh user of an installed program, without a display: $1 the account's uid, $2 its home,
# $3 the program (by default the one installed for the machine). Prints the program's exit code
# once it has ended (after SIGTERM once its database is open: the write-ahead log is there).
start_as() {
  local uid=$1 home=$2 program=${3:-$root/usr/bin/zorvat}
  mkdir -p "$home/run"
  chown -R "$uid:$uid" "$home"
  chmod 700 "$home" "$home/run"
  (cd "$home" && exec env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$home/no-bus" \
    setpriv --reuid="$uid" --regid="$uid" --clear-groups "$program" 2>"$home/stderr") &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 1 200); do
    [ -f "$home/.local/share/zorvat/Zorvat.dat-wal" ] && kill -TERM "$pid" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  local code=0
  wait "$pid" || code=$?
  echo "$code"
}

for user in 65534 65533; do
  home="$work/home$user"
  code=$(start_as "$user" "$home")
  [ "$code" = 0 ] || fail "user $user: the program ended with $code: $(cat "$home/stderr")"
  own="$home/.local/share/zorvat/Zorvat.dat"
  [ "$(stat -c '%a %u' "$own")" = "600 $user" ] || fail "user $user: $(stat -c '%a %u' "$own") is not the user's alone"
  [ "$(sqlite3 "$own" 'SELECT count(*) FROM Config')" = 1 ] || fail "user $user: the database has no settings row"
  [ ! -e "$root/usr/bin/Zorvat.dat" ] || fail "a database was made beside the installed executable"
done
sqlite3 "$work/home65534/.local/share/zorvat/Zorvat.dat" "UPDATE Config SET TNHost = 'first'"
[ "$(sqlite3 "$work/home65533/.local/share/zorvat/Zorvat.dat" 'SELECT TNHost FROM Config')" = "" ] ||
  fail "the two users share one database"
[ "$(sha256sum < "$root/usr/share/zorvat/delivered/Zorvat.dat")" = "$delivered" ] || fail "the delivered database changed"

# Root starting the copy installed for the machine is no portable copy either, though root may
# write beside the executable: its own database is made in its data folder, nothing beside.
home="$work/roothome"
code=$(start_as 0 "$home")
[ "$code" = 0 ] || fail "root: the program ended with $code: $(cat "$home/stderr")"
[ -f "$home/.local/share/zorvat/Zorvat.dat" ] || fail "root: no database of its own"
[ ! -e "$root/usr/bin/Zorvat.dat" ] || fail "root: a database was made beside the installed executable"

# A user's own install (a prefix the user owns and may write, ~/.local among them), started by
# that user: the delivered database is the source, never a file beside the executable.
for prefix in .local opt/zorvat; do
  home="$work/home65531-${prefix//\//-}"
  cmake --install "$build" --prefix "$home/$prefix" >/dev/null
  code=$(start_as 65531 "$home" "$home/$prefix/bin/zorvat")
  [ "$code" = 0 ] || fail "own install in ~/$prefix: the program ended with $code: $(cat "$home/stderr")"
  own="$home/.local/share/zorvat/Zorvat.dat"
  [ "$(sqlite3 "$own" 'SELECT count(*) FROM Config')" = 1 ] || fail "own install in ~/$prefix: no database of the user's own"
  [ "$(stat -c '%a %u' "$own")" = "600 65531" ] || fail "own install in ~/$prefix: $(stat -c '%a %u' "$own") is not the user's alone"
  [ "$(stat -c %a "$home/$prefix/share/zorvat/delivered/Zorvat.dat")" = 644 ] ||
    fail "own install in ~/$prefix: the delivered database changed its mode"
  [ ! -e "$home/$prefix/bin/Zorvat.dat" ] || fail "own install in ~/$prefix: a database was made beside the executable"
done

# A database an earlier install left open to others (its delivered copy was installed where the
# user's own lies): the start makes it the user's alone and says so in the log, once.
home="$work/home65530"
mkdir -p "$home/.local/share/zorvat"
cp "$root/usr/share/zorvat/delivered/Zorvat.dat" "$home/.local/share/zorvat/Zorvat.dat"
chmod 644 "$home/.local/share/zorvat/Zorvat.dat"
for start in first second; do
  code=$(start_as 65530 "$home")
  [ "$code" = 0 ] || fail "open database, $start start: the program ended with $code: $(cat "$home/stderr")"
  [ "$(stat -c %a "$home/.local/share/zorvat/Zorvat.dat")" = 600 ] || fail "open database, $start start: not made the user's alone"
  said=$(grep -c "Zorvat.dat was open to others" "$home/stderr" || true)
  [ "$said" = "$([ $start = first ] && echo 1 || echo 0)" ] || fail "open database, $start start: said $said times: $(cat "$home/stderr")"
done

# No delivered copy and no database of one's own: the database message, exit 1.
rm "$root/usr/share/zorvat/delivered/Zorvat.dat"
home="$work/home65532"
code=$(start_as 65532 "$home")
[ "$code" = 1 ] || fail "without a delivered database the program ended with $code"
grep -q "فايل اطلاعات نا معتبر است" "$home/stderr" || fail "no database message: $(cat "$home/stderr")"
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# The Debian package: made with CPack from the build, its contents listed, its desktop entry,
# metainfo and the package itself checked by their validators; then installed on this machine,
# the wake-alarm capability granted, the installed program started by a throw-away account
# arming its wake timer for a power-on task, and the package removed. Needs root.
#   package_test.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
if [ "$(id -u)" != 0 ]; then
  echo "skipped: installing a package needs root"
  exit 77
fi
# A package an earlier run left behind (killed before its clean-up) goes first: the test
# installs its own.
if dpkg-query -W -f='${Status}' zorvat 2>/dev/null | grep -q "ok installed"; then
  echo "removing the zorvat package an earlier run left installed"
  dpkg --purge zorvat >/dev/null
fi
work=$(mktemp -d)
chmod 755 "$work"
account="zorvat-test-$$"
pid=
installed=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  id "$account" >/dev/null 2>&1 && userdel "$account"
  [ -n "$installed" ] && dpkg --purge zorvat >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack"
deb=$(ls "$work"/package/zorvat_*.deb)
dpkg-deb -c "$deb" | tee "$work/contents"
for file in ./usr/bin/zorvat ./usr/libexec/zorvat/zorvat-desktop ./usr/share/zorvat/delivered/Zorvat.dat ./usr/share/zorvat/Zorvat.qch ./usr/share/zorvat/holidays.txt \
  ./usr/share/applications/org.zorvat.Zorvat.desktop ./usr/share/metainfo/org.zorvat.Zorvat.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.zorvat.Zorvat.svg ./usr/share/icons/hicolor/48x48/apps/org.zorvat.Zorvat.png \
  ./usr/share/doc/zorvat/copyright ./usr/share/doc/zorvat/changelog.Debian.gz ./usr/share/man/man1/zorvat.1.gz \
  ./usr/share/bash-completion/completions/zorvat; do
  grep -q " $file\$" "$work/contents" || fail "$file is not in the package"
done
dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work/tree/usr/share/applications/org.zorvat.Zorvat.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$work/tree/usr/share/metainfo/org.zorvat.Zorvat.metainfo.xml" || fail "metainfo"
# Debian's upstream-revision: the project's 0.1.0.1 is the package's 0.1.0-1, in the changelog too.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" | sed 's/\.\([0-9]*\)$/-\1/')
dpkg-deb -f "$deb" Version | grep -qxF "$version" ||
  fail "the package's version is not $version: $(dpkg-deb -f "$deb" Version)"
zcat "$work/tree/usr/share/doc/zorvat/changelog.Debian.gz" | sed -n 1p | grep -qF "zorvat ($version)" ||
  fail "the changelog's version is not $version: $(zcat "$work/tree/usr/share/doc/zorvat/changelog.Debian.gz" | sed -n 1p)"
# lintian finds no error (its warnings are printed; docs/features.md says which remain and why).
lintian --tag-display-limit 0 "$deb" | tee "$work/lintian" || true
! grep -q "^E:" "$work/lintian" || fail "lintian: $(grep "^E:" "$work/lintian")"

installed=yes
dpkg -i "$deb" >/dev/null || fail "dpkg -i"
getcap /usr/libexec/zorvat/zorvat-desktop | grep -q "cap_wake_alarm=ep" ||
  fail "no wake-alarm capability: $(getcap /usr/libexec/zorvat/zorvat-desktop)"

# A throw-away account: its first start makes its database, then a daily power-on task is added
# and the next start arms the alarm clock for it.
home="$work/home"
useradd --system --home-dir "$home" --create-home --shell /usr/sbin/nologin "$account"
start() {
  (cd "$home" && exec env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$home/no-bus" \
    setpriv --reuid="$account" --regid="$account" --init-groups /usr/bin/zorvat 2>>"$home/stderr") &
  pid=$!
}
# Until the program catches SIGTERM (bit 15 of SigCgt): one that is killed before it could would
# end with 143, on a machine busy enough to start it slowly.
handles_term() {
  local caught
  caught=$(sed -n 's/^SigCgt:\t*//p' "/proc/$pid/status" 2>/dev/null)
  [ -n "$caught" ] && (((16#$caught >> 14) & 1))
}
stop() {
  for _ in $(seq 1 200); do handles_term && break; sleep 0.05; done
  kill -TERM "$pid"
  wait "$pid" || fail "the installed program ended with $?: $(cat "$home/stderr")"
  pid=
}
chmod 700 "$home"
database="$home/.local/share/zorvat/Zorvat.dat"
start
for _ in $(seq 1 100); do [ -f "$database" ] && break; sleep 0.1; done
sleep 1
stop
sqlite3 "$database" "INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active)
  VALUES (1, '', '1400/01/01', '09:00', 1, 2, 1)"
start
armed=
for _ in $(seq 1 100); do
  for info in /proc/"$pid"/fdinfo/*; do
    # CLOCK_REALTIME_ALARM is clock 8; an armed timer has a time left.
    if grep -q "^clockid: 8$" "$info" 2>/dev/null && ! grep -q "^it_value: (0, 0)$" "$info"; then armed=yes; fi
  done
  [ -n "$armed" ] && break
  sleep 0.1
done
[ -n "$armed" ] || fail "the installed program did not arm the alarm clock: $(cat "$home/stderr")"
stop

dpkg --purge zorvat >/dev/null || fail "dpkg --purge"
installed=
[ ! -e /usr/bin/zorvat ] || fail "/usr/bin/zorvat stayed after the package was removed"
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# The Debian package end to end, on this machine: builds it, runs lintian (errors fail), shows
# the unit's security exposure (at most 2.0), installs it with dpkg, checks files, owners and
# modes, runs /CHECK as the service's user against the Firebird server, runs the service as
# that user under strace (over TCP and on an embedded database) and checks every system call
# against the unit's SystemCallFilter= and its memory for writable executable mappings, rotates
# the protocol with the packaged logrotate snippet while the service runs, upgrades over it,
# purges it and checks that nothing is left. Removes everything it made.
#   usage: bash scripts/package-test.sh     (as root; Firebird server on localhost:3050)
# Environment: VENDREL_FB_PASSWORD (default: scripts/firebird-server.sh password),
#   VENDREL_BUILD_DIR (default build/release) for creditcheck-sim.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec sudo bash "$0" "$@"; fi
cd "$(dirname "$0")/.."
ROOT=$PWD
build=${VENDREL_BUILD_DIR:-build/release}

PKG=vendrel-creditcheck-import
SVC_USER=$PKG
UNIT=VendrelCreditCheckImpService.service
BIN=/usr/sbin/$PKG
CONF=/etc/$PKG/Config.ini
LOGDIR=/var/log/$PKG

# Lines of a protocol file (Windows-1250) in UTF-8, and the number of runs begun in it.
protocol() { iconv -f CP1250 -t UTF-8 "${1:-$LOGDIR/protokol.log}" 2>/dev/null || true; }
runs_in() { protocol "$@" | grep -c 'Zahájeno zpracování' || true; }

step() { printf '\n=== package: %s ===\n' "$*"; }
fail() {
  echo "package-test: $*" >&2
  exit 1
}

if dpkg-query -W -f='${Status}' "$PKG" 2>/dev/null | grep -q "installed"; then
  fail "$PKG is installed on this machine; this test installs and purges it: remove it first"
fi

work=$(mktemp -d /tmp/vendrel-package-test.XXXXXX)
chmod 0755 "$work"
pids=()
installed=""
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ -n "$installed" ]; then dpkg --purge "$PKG" >/dev/null 2>&1 || true; fi
  if [ -n "${VENDREL_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

step "build"
deb=$(bash scripts/package.sh | tail -n 1)
version=$(dpkg-deb -f "$deb" Version)
echo "  $deb"

step "lintian"
lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"
echo "  no errors"

step "unit security exposure (systemd-analyze security --offline=true)"
dpkg-deb -x "$deb" "$work/deb"
exposure() {
  systemd-analyze security --offline=true "$1" 2>/dev/null |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p'
}
packaged=$(exposure "$work/deb/lib/systemd/system/$UNIT")
echo "  packaged unit $UNIT: $packaged"
awk -v e="$packaged" 'BEGIN { exit !(e != "" && e <= 2.0) }' || fail "exposure $packaged is above 2.0"
mkdir "$work/units"
VENDREL_UNIT_DIR=$work/units VENDREL_SYSTEMCTL=true \
  "$work/deb/usr/lib/$PKG/$PKG" /INSTALL /SILENT
echo "  unit written by /INSTALL (runs as root, any paths): $(exposure "$work/units/$UNIT")"

step "install"
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || {
  cat "$work/dpkg.log"
  fail "dpkg -i failed"
}
installed=1

step "files, owners and modes"
check_stat() { # path expected "owner:group mode"
  local got
  got=$(stat -c '%U:%G %a' "$1" 2>/dev/null) || fail "$1 is missing"
  [ "$got" = "$2" ] || fail "$1 is $got, expected $2"
  printf '  %-60s %s\n' "$1" "$got"
}
check_link() { # path target
  [ "$(readlink "$1")" = "$2" ] || fail "$1 links to '$(readlink "$1")', expected $2"
  printf '  %-60s -> %s\n' "$1" "$2"
}
check_stat "/usr/lib/$PKG/$PKG" "root:root 755"
check_link "$BIN" "../lib/$PKG/$PKG"
check_link "/usr/lib/$PKG/Config.ini" "$CONF"
check_stat "$CONF" "root:$SVC_USER 640"
check_stat "$LOGDIR" "$SVC_USER:$SVC_USER 750"
check_stat "/run/$PKG" "$SVC_USER:$SVC_USER 750"
check_stat "/usr/lib/tmpfiles.d/$PKG.conf" "root:root 644"
check_stat "/lib/systemd/system/$UNIT" "root:root 644"
check_stat "/etc/logrotate.d/$PKG" "root:root 644"
check_stat "/usr/share/man/man8/$PKG.8.gz" "root:root 644"
IFS=: read -r _ _ uid _ _ home shell < <(getent passwd "$SVC_USER") || fail "no user $SVC_USER"
[ "$uid" -lt 1000 ] && [ "$home" = /nonexistent ] && [ "$shell" = /usr/sbin/nologin ] ||
  fail "user $SVC_USER: uid $uid, home $home, shell $shell; expected a system user"
echo "  system user $SVC_USER (uid $uid, $home, $shell)"
[ "$("$BIN" --version)" = "$PKG $version" ] || fail "--version says '$("$BIN" --version)'"
for s in --help -h '/?' /HELP; do "$BIN" "$s" | grep -q "Použití:" || fail "$s shows no usage"; done
"$BIN" /UNINSTALL | grep -q "není nainstalována" || fail "/UNINSTALL of no unit"
echo "  --version: $("$BIN" --version); --help, -h, /?, /UNINSTALL of no unit: exit 0"

step "test database on the server and creditcheck-sim"
password=${VENDREL_FB_PASSWORD:-$(bash scripts/firebird-server.sh password)}
install -d -o firebird -g firebird "$work/db"
tcp_db=$work/db/erp.fdb
echo "CREATE DATABASE 'localhost:$tcp_db' USER SYSDBA PASSWORD '$password' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250;" |
  isql-fb -q
isql-fb -q -user SYSDBA -password "$password" -i db/sample/erp-schema.sql "localhost:$tcp_db"
if [ ! -x "$build/tools/creditcheck-sim" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target creditcheck-sim >/dev/null
fi
"$build/tools/creditcheck-sim" --cert-dir "$work/certs" --ready-file "$work/port" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 300); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
[ -s "$work/port" ] || fail "creditcheck-sim did not get ready"
chmod -R a+rX "$work/certs"
port=$(cat "$work/port")

# The administrator's edit of Config.ini. Time=: a run every 2 s for the next 10 minutes (an
# empty schedule would run at every pass too, but /CHECK rightly fails for it).
write_config() { # server database
  local scrambled times="" i
  for i in $(seq 2 2 600); do times+="$(date -d "+$i sec" +%H:%M:%S) "; done
  scrambled=$(printf '%s\n' "$password" | "$BIN" /SCRAMBLE 4711)
  sed -i -e "s|^Server=.*|Server=$1|" -e "s|^Database=.*|Database=$2|" \
    -e "s|^PasswordNr=.*|PasswordNr=4711|" -e "s|^Password=.*|Password=$scrambled|" \
    -e "s|^Time=.*|Time=${times% }|" \
    -e "s|^;UrlCZ=.*|UrlCZ=https://127.0.0.1:$port/cz/CreditCheckAktualizace.asmx|" \
    -e "s|^;UrlSK=.*|UrlSK=https://127.0.0.1:$port/sk/CreditCheckAktualizace.asmx|" \
    -e "s|^;CaFile=.*|CaFile=$work/certs/cert.pem|" "$CONF"
}
write_config "localhost:" "$tcp_db"

step "/CHECK as $SVC_USER"
runuser -u "$SVC_USER" -- "$BIN" /CHECK | sed 's/^/  /'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "/CHECK as $SVC_USER failed"

# Sets svc_pid to the service process of $SVC_USER started last, and remembers it for cleanup.
find_service() {
  svc_pid=""
  for _ in $(seq 1 300); do
    svc_pid=$(pgrep -n -u "$SVC_USER" -xf "$BIN" || true)
    [ -n "$svc_pid" ] && break
    sleep 0.1
  done
  [ -n "$svc_pid" ] || fail "the service did not start as $SVC_USER"
  pids+=("$svc_pid")
}

# The service as its user under strace, from its start until its first run has ended.
# Sets svc_pid (the service), tracer (strace) and trace (the file).
start_traced() { # name [supplementary group]
  trace=$work/trace.$1
  rm -f "$LOGDIR"/protokol.log*
  install -o "$SVC_USER" -m 0644 /dev/null "$trace"
  local groups=()
  [ -n "${2:-}" ] && groups=(-g "$SVC_USER" -G "$2")
  # A notification socket nobody listens on: the reports are attempted (and traced) and fail.
  runuser -u "$SVC_USER" "${groups[@]}" -- env -C / NOTIFY_SOCKET="$work/no-listener" \
    strace -f -qq -o "$trace" "$BIN" 2>>"$work/stderr.$1" &
  tracer=$!
  pids+=("$tracer")
  find_service
  for _ in $(seq 1 600); do
    [ "$(runs_in)" -ge 2 ] && break
    sleep 0.1
  done
  [ -n "$svc_pid" ] || fail "the service did not start as $SVC_USER"
  protocol | grep -q "import dokončen" || fail "no import in the run of $1: $(protocol | tail -n 5)"
  local wx
  wx=$(awk '$2 ~ /w.x/' "/proc/$svc_pid/maps")
  [ -z "$wx" ] || fail "writable and executable mappings (MemoryDenyWriteExecute would kill it): $wx"
}

stop_traced() {
  kill -TERM "$svc_pid"
  wait "$tracer" || fail "the service ended with status $?"
}

# Every system call of the trace must pass the unit's SystemCallFilter= lines (plus $2).
check_syscalls() { # name [extra filter line]
  local filter allowed used bad
  filter=$(sed -n 's/^SystemCallFilter=//p' "/lib/systemd/system/$UNIT" | paste -sd'|')
  [ -n "${2:-}" ] && filter="$filter|$2"
  allowed=$(systemd-analyze syscall-filter 2>/dev/null |
    awk -v FILTER="$filter" -f scripts/lib/syscall-filter.awk | sort -u)
  used=$(sed -nE 's/^[0-9]+ +([a-z0-9_]+)\(.*/\1/p' "$trace" | sort -u)
  bad=$(comm -23 <(echo "$used") <(echo "$allowed"))
  [ -z "$bad" ] || fail "$1: system calls outside SystemCallFilter=$filter: $bad"
  if grep -E '^[0-9]+ +(mmap|mprotect|pkey_mprotect)\(' "$trace" | grep -E 'PROT_EXEC' |
    grep -Eq 'PROT_WRITE|mprotect'; then
    fail "$1: writable executable memory or mprotect(PROT_EXEC) in the trace"
  fi
  echo "  $1: $(echo "$used" | wc -l) distinct system calls, all within SystemCallFilter=$filter;" \
    "no W+X mapping, no mprotect(PROT_EXEC)"
}

step "service as $SVC_USER over TCP, traced; log rotation while it runs"
start_traced tcp
lines_before=$(wc -l <"$LOGDIR/protokol.log")
logrotate -f -s "$work/logrotate.state" "/etc/logrotate.d/$PKG"
[ -f "$LOGDIR/protokol.log.1" ] || fail "logrotate made no protokol.log.1"
sleep 1.5 # a write already under way may still land in the old file
rotated_size=$(stat -c %s "$LOGDIR/protokol.log.1")
for _ in $(seq 1 100); do
  [ "$(runs_in)" -ge 2 ] && break
  sleep 0.1
done
[ "$(runs_in)" -ge 2 ] ||
  fail "no new lines in the new protocol file after the rotation"
[ "$(stat -c %s "$LOGDIR/protokol.log.1")" = "$rotated_size" ] ||
  fail "the service still writes into the rotated file"
check_stat "$LOGDIR/protokol.log" "$SVC_USER:$SVC_USER 640"
check_stat "/run/$PKG/run.lock" "$SVC_USER:$SVC_USER 600"
echo "  $lines_before lines rotated to protokol.log.1 (unchanged since); later runs in protokol.log"
stop_traced
protocol | tail -n 2 | grep -q "Služba ukončena" ||
  fail "the closing line is not in the new file"
check_syscalls "TCP"

step "service as $SVC_USER on an embedded database, traced"
emb_db=$work/emb/erp.fdb
install -d -o "$SVC_USER" -g firebird -m 0770 "$work/emb"
echo "CREATE DATABASE '$emb_db' USER SYSDBA PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250;" | isql-fb -q
isql-fb -q -user SYSDBA -i db/sample/erp-schema.sql "$emb_db"
chown "$SVC_USER:firebird" "$emb_db"
cp -p "$CONF" "$work/Config.tcp"
write_config "" "$emb_db"
# The engine's shared lock files in /tmp/firebird belong to the group firebird (admin.md).
start_traced embedded firebird
stop_traced
# The engine sets the group of its lock files: an embedded setup allows @chown (admin.md).
check_syscalls "embedded" "@chown"
cp -p "$work/Config.tcp" "$CONF"

step "upgrade over a running service"
runuser -u "$SVC_USER" -- env -C / "$BIN" >/dev/null 2>&1 &
pids+=($!)
find_service
dpkg-deb -R "$deb" "$work/newer"
sed -i "s/^Version: .*/Version: ${version}+test1/" "$work/newer/DEBIAN/control"
dpkg-deb -b "$work/newer" "$work/newer.deb" >/dev/null
conf_sum=$(md5sum <"$CONF")
dpkg -i "$work/newer.deb" >"$work/dpkg.log" 2>&1 || {
  cat "$work/dpkg.log"
  fail "upgrade failed"
}
[ "$(dpkg-query -W -f='${Version}' "$PKG")" = "${version}+test1" ] || fail "not upgraded"
[ "$(md5sum <"$CONF")" = "$conf_sum" ] || fail "the upgrade changed the edited Config.ini"
check_stat "$CONF" "root:$SVC_USER 640"
runuser -u "$SVC_USER" -- "$BIN" /CHECK >/dev/null || fail "/CHECK after the upgrade failed"
echo "  ${version} -> ${version}+test1: the edited Config.ini kept, /CHECK passes"

step "purge"
# systemd would stop it in prerm; without systemd the test stops what it started.
kill -TERM "$svc_pid"
for _ in $(seq 1 100); do
  kill -0 "$svc_pid" 2>/dev/null || break
  sleep 0.1
done
dpkg --purge "$PKG" >"$work/dpkg.log" 2>&1 || {
  cat "$work/dpkg.log"
  fail "purge failed"
}
installed=""
for p in "/etc/$PKG" "$LOGDIR" "/run/$PKG" "/usr/lib/$PKG" "$BIN" "/lib/systemd/system/$UNIT" \
  "/usr/lib/tmpfiles.d/$PKG.conf" "/etc/logrotate.d/$PKG" "/usr/share/man/man8/$PKG.8.gz" "/usr/share/doc/$PKG"; do
  [ ! -e "$p" ] && [ ! -L "$p" ] || fail "$p is left after the purge"
done
! getent passwd "$SVC_USER" >/dev/null || fail "user $SVC_USER is left after the purge"
! getent group "$SVC_USER" >/dev/null || fail "group $SVC_USER is left after the purge"
echo "  nothing left (files, user, group)"

step "package test passed (exposure $packaged)"

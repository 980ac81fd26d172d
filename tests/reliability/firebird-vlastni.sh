#!/usr/bin/env bash
# A Firebird server of a test's own: Debian's /usr/sbin/firebird in the foreground, listening on
# 127.0.0.1:PORT, in a private mount namespace where its configuration, its security database
# and its lock directory are those of DIR. The machine's server on port 3050 and every other
# test keep running untouched, so a test may stop and start this one at will.
#   usage: firebird-vlastni.sh DIR PORT      (needs root: mount namespace and bind mounts)
# The SYSDBA password of the new security database comes from VENDREL_FB_VLASTNI_HESLO; it is
# set on the first start in DIR, and later starts reuse DIR/system/security3.fdb.
# The process id stays that of the caller's child (each step execs the next), so the caller
# stops the server with a signal to that id.
set -euo pipefail

if [ "${1:-}" != "--uvnitr" ]; then
  [ $# -eq 2 ] || { echo "usage: $0 DIR PORT" >&2; exit 2; }
  if [ "$(id -u)" -ne 0 ]; then
    echo "firebird-vlastni: needs root (a mount namespace with bind mounts)" >&2
    exit 1
  fi
  exec unshare --mount --propagation private "$0" --uvnitr "$@"
fi

dir=$2
port=$3
etc=/etc/firebird/3.0
system=/var/lib/firebird/3.0/system

mkdir -p "$dir/system" "$dir/lock" /tmp/firebird
if [ ! -f "$dir/firebird.conf" ]; then
  grep -v -E '^[[:space:]]*(RemoteServicePort|RemoteBindAddress)' "$etc/firebird.conf" \
    >"$dir/firebird.conf"
  printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\n' "$port" >>"$dir/firebird.conf"
fi

mount --bind "$dir/firebird.conf" "$etc/firebird.conf"
mount --bind "$dir/system" "$system"
mount --bind "$dir/lock" /tmp/firebird

if [ ! -f "$system/security3.fdb" ]; then
  : "${VENDREL_FB_VLASTNI_HESLO:?the SYSDBA password of the new server is not set}"
  echo "CREATE DATABASE '$system/security3.fdb';" | isql-fb -q -user SYSDBA
  isql-fb -q -user SYSDBA -i /usr/share/firebird/3.0/security.sql "$system/security3.fdb"
  printf "CREATE USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$VENDREL_FB_VLASTNI_HESLO" |
    isql-fb -q -user SYSDBA "$system/security3.fdb"
fi

exec /usr/sbin/firebird

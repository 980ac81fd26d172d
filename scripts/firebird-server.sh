#!/usr/bin/env bash
# Starts the Firebird server on localhost:3050 where no systemd runs (build and test machines):
# fbguard as the user firebird, with its runtime directory. Does nothing when the port
# already answers. Prints the SYSDBA password the package wrote, for the caller to export.
#   usage: scripts/firebird-server.sh start|stop|password
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

listening() { ss -ltn 2>/dev/null | grep -q '127.0.0.1:3050\|\*:3050\|0.0.0.0:3050'; }

password() {
  $SUDO sh -c '. /etc/firebird/3.0/SYSDBA.password && printf %s "$ISC_PASSWORD"'
}

case "${1:-start}" in
  start)
    if ! listening; then
      $SUDO mkdir -p /run/firebird3.0
      $SUDO chown firebird:firebird /run/firebird3.0
      $SUDO -u firebird /usr/sbin/fbguard -daemon -forever 2>/dev/null ||
        $SUDO su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever"
      for _ in $(seq 1 60); do
        listening && break
        sleep 0.5
      done
    fi
    if ! listening; then
      echo "firebird-server: the server did not start on localhost:3050" >&2
      exit 1
    fi
    ;;
  stop)
    $SUDO pkill -x fbguard || true
    $SUDO pkill -x firebird || true
    ;;
  password)
    password
    ;;
  *)
    echo "usage: $0 start|stop|password" >&2
    exit 2
    ;;
esac

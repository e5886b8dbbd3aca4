#!/usr/bin/env bash
# Starts Debian's Firebird server on the loopback address when it is not running yet
# (no systemd here: the server binary runs as the firebird user) and prints the
# environment that the server tests read: KORV_TEST_SERVER and KORV_TEST_SERVER_PASSWORD.
set -euo pipefail
pwfile=/etc/firebird/3.0/SYSDBA.password
password=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$pwfile" 2>/dev/null || true)
if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
  mkdir -p /run/firebird3.0 /tmp/firebird
  chown firebird:firebird /run/firebird3.0 2>/dev/null || true
  chmod 1777 /tmp/firebird 2>/dev/null || true
  if [ "$(id -u)" = 0 ]; then
    su -s /bin/sh firebird -c '/usr/sbin/fbguard -daemon -forever' >/dev/null 2>&1 || true
  else
    /usr/sbin/fbguard -daemon -forever >/dev/null 2>&1 || true
  fi
  for _ in $(seq 1 50); do
    (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null && break
    sleep 0.2
  done
fi
if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
  echo "Firebird server did not start on 127.0.0.1:3050" >&2
  exit 1
fi
echo "export KORV_TEST_SERVER=localhost"
echo "export KORV_TEST_SERVER_PASSWORD='$password'"

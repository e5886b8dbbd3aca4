#!/usr/bin/env bash
# Builds the checkpoint terminal and starts it on the office program's demo database
# (<build>/core/DB/urv.fdb, created on the first run as scripts/run-office.sh does), with
# Vantrodel.INI beside the program pointing at it. The card reader's port comes from
# KORV_READER_PORT (for example /dev/ttyUSB0, or a pseudo-terminal made with socat) the first
# time the settings file is written; later it is changed in the terminal's settings.
# With --prepare it only installs, builds and makes the demo database (which may ask for the
# first password of "admin"), and does not start the program: run it so in the foreground once
# before starting the terminal in the background.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KORV_BUILD_DIR:-$here/build}

bash "$here/scripts/setup-debian.sh"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)" --target Vantrodel korv-install

db="$build/core/DB/urv.fdb"
bash "$here/scripts/make-demo-db.sh" "$build/db/korv-install" "$db"
if [ "${1:-}" = --prepare ]; then
  exit 0
fi

prog_dir="$build/terminal"
ini="$prog_dir/Vantrodel.INI"
if [ ! -e "$ini" ]; then
  # A plain path: the program opens the file with the embedded engine.
  printf '[LoginU]\nDatabase=%s\nUserName=SYSDBA\n' "$db" > "$ini"
  if [ -n "${KORV_READER_PORT:-}" ]; then
    printf '[Считыватель]\nПорт=%s\n' "$KORV_READER_PORT" >> "$ini"
  fi
fi

exec "$prog_dir/Vantrodel"

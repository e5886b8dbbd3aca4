#!/usr/bin/env bash
# Builds the office program on a fresh Debian 12 machine and starts it on a demo database.
# The first run creates <build>/core/DB/urv.fdb (embedded, beside the program) with sample
# data and the senior operator "admin", whose first password comes from KORV_ADMIN_PASSWORD
# or is asked on the terminal, and writes Korvantis.INI beside the program pointing at it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KORV_BUILD_DIR:-$here/build}

bash "$here/scripts/setup-debian.sh"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)" --target Korvantis korv-install

prog_dir="$build/core"
db="$prog_dir/DB/urv.fdb"
ini="$prog_dir/Korvantis.INI"

bash "$here/scripts/make-demo-db.sh" "$build/db/korv-install" "$db"

if [ ! -e "$ini" ]; then
  # A plain path: the program opens the file with the embedded engine.
  printf '[LoginU]\nDatabase=%s\nUserName=SYSDBA\n' "$db" > "$ini"
fi

# Start the office program: it opens the database named in Korvantis.INI and shows the login
# (operator "admin"); a second start while it runs ends at once.
exec "$prog_dir/Korvantis"

#!/usr/bin/env bash
# Creates the demo database <file> (embedded) with sample data and the senior operator
# "admin" when it does not exist yet. The sample's checkpoint terminal row carries this
# computer's host name, so the terminal program starts on it. The first password of "admin"
# comes from KORV_ADMIN_PASSWORD or is asked on the terminal.
set -euo pipefail
install=$1
db=$2
if [ ! -e "$db" ]; then
  mkdir -p "$(dirname "$db")"
  echo "Creating the demo database $db (senior operator: admin)"
  # Made under a scratch name and moved into place only when complete, so a failed or
  # interrupted run never leaves a half-filled database that later runs would take for done.
  part="$db.part"
  rm -f "$part"
  "$install" --database "$part" --login admin \
    --sample --employees "${KORV_SAMPLE_EMPLOYEES:-150}" --months "${KORV_SAMPLE_MONTHS:-3}"
  mv "$part" "$db"
fi

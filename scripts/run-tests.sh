#!/usr/bin/env bash
# The one command that runs every test on a fresh Debian 12 machine: installs what the
# project needs, builds with warnings as errors, starts the Firebird server on loopback
# and runs CTest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KORV_BUILD_DIR:-$here/build-test}

bash "$here/scripts/setup-debian.sh"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORV_WERROR=ON -DKORV_FUZZ=ON
cmake --build "$build" --parallel "$(nproc)"

eval "$(bash "$here/scripts/start-firebird-server.sh")"
export KORV_TEST_SERVER KORV_TEST_SERVER_PASSWORD

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600

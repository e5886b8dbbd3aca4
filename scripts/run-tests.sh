#!/usr/bin/env bash
# The one command that runs every test on a fresh Debian 12 machine: installs what the
# project needs, builds with warnings as errors, starts the Firebird server on loopback
# and runs CTest. Prints how long the set-up, the build and the tests took.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KORV_BUILD_DIR:-$here/build-test}
jobs=$(nproc)
t0=$(date +%s)

bash "$here/scripts/setup-debian.sh"
t1=$(date +%s)

# The test build optimises lightly and carries no debug information: on a small machine
# compiling is most of the run, and the tests do not need either. The office program that
# scripts/run-office.sh builds keeps the usual optimised build with debug information.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DKORV_WERROR=ON -DKORV_FUZZ=ON
cmake --build "$build" --parallel "$jobs"
t2=$(date +%s)

eval "$(bash "$here/scripts/start-firebird-server.sh")"
export KORV_TEST_SERVER KORV_TEST_SERVER_PASSWORD

# Every run of the tests sees what a new machine sees: a home, caches and settings of its own,
# made empty for the run and removed after it (libraries' first-run caches included).
run_home=$(mktemp -d /tmp/korv-test-home.XXXXXX)
trap 'rm -rf "$run_home"' EXIT
mkdir -p "$run_home/.cache" "$run_home/.config" "$run_home/.local/share" "$run_home/runtime"
chmod 700 "$run_home/runtime"
export HOME=$run_home XDG_CACHE_HOME=$run_home/.cache XDG_CONFIG_HOME=$run_home/.config \
  XDG_DATA_HOME=$run_home/.local/share XDG_RUNTIME_DIR=$run_home/runtime

cd "$build"
log=$(mktemp)
set +e
ctest --output-on-failure --parallel "$jobs" --timeout 600 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
t3=$(date +%s)
printf 'Times on %s cores: set-up %d s, build %d s, tests %d s, in all %d s\n' \
  "$jobs" $((t1 - t0)) $((t2 - t1)) $((t3 - t2)) $((t3 - t0))
# CTest's summary again as the last line, after the times.
sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" |
  { read -r failed total && echo "ctest: $((total - failed)) passed, $failed failed"; } || true
rm -f "$log"
exit $rc

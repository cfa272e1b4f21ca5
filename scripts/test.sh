#!/usr/bin/env bash
# Every test: installs what is missing, builds the three presets, runs the native tests, then the
# Windows suite twice under Wine: on the 64-bit build and on the shipped 32-bit one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
stop_sessions() {
  ZARVO_WINE_BITS=64 "$root/scripts/wine-session" stop
  ZARVO_WINE_BITS=32 "$root/scripts/wine-session" stop
}
trap stop_sessions EXIT
"$root/scripts/build.sh"
# The shipped build must run here: without a working 32-bit Wine the tests fail, never skip.
ZARVO_WINE_BITS=32 "$root/scripts/wine-session" check

ctest --preset native
for bits in 64 32; do
  echo "== the Windows suite on the ${bits}-bit build =="
  ZARVO_WINE_BITS=$bits "$root/scripts/wine-session" start
  ctest --preset "win$bits"
done
echo "all tests passed"

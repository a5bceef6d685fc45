#!/usr/bin/env bash
# scripts/run and scripts/test as a newcomer runs them, with cmake and ctest replaced by
# stand-ins that note what they are asked (a real build here would rebuild the tree these tests
# run from):
#   run   builds the program it starts (and modempair for lunet), nothing more, then starts the
#         real program of the build (without a display it says so and ends with status 1);
#   test  builds everything before it runs the tests.
# Usage: ScriptsTest.sh run|test CHECKOUT
set -euo pipefail
mode=$1
checkout=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n' "$tool" "$scratch" > "$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done
export PATH="$scratch/bin:$PATH"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM CI MORVANEL_PRESET
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs scripts/run PROGRAM; wanted: the targets it must build, in order.
check_run() {
  local program=$1 wanted=$2 status=0 built
  : > "$scratch/calls"
  MORVANEL_WORKDIR="$scratch/work-$program" MORVANEL_CONFIG_HOME="$scratch/config" \
    "$checkout/scripts/run" "$program" 2> "$scratch/stderr" || status=$?
  built=$(grep -- '^cmake --build' "$scratch/calls" || true)
  [ "$built" = "cmake --build --preset dev -j $(nproc) --target $wanted" ] ||
    fail "scripts/run $program built with \"$built\", not only $wanted"
  [ "$status" -eq 1 ] || fail "scripts/run $program ended with status $status"
  grep -q "^$program needs an X11 or Wayland display" "$scratch/stderr" ||
    fail "scripts/run $program did not start it: $(cat "$scratch/stderr")"
}

check_test() {
  local built
  : > "$scratch/calls"
  "$checkout/scripts/test" ci -R no-such-test > /dev/null
  built=$(grep -- '^cmake --build' "$scratch/calls" || true)
  [ "$built" = "cmake --build --preset ci -j $(nproc)" ] ||
    fail "scripts/test built with \"$built\", not everything"
  grep -qx 'ctest --preset ci -R no-such-test' "$scratch/calls" ||
    fail "scripts/test ran no ctest: $(cat "$scratch/calls")"
}

case "$mode" in
  run)
    check_run rivo2 rivo2
    check_run tovin tovin
    check_run lunet "lunet modempair"
    check_run Pemrick Pemrick
    ;;
  test) check_test ;;
  *)
    echo "usage: ScriptsTest.sh run|test CHECKOUT" >&2
    exit 2
    ;;
esac
exit $((failures > 0))

#!/usr/bin/env bash
# Configure-time deployment checks: a fresh configure of the source tree for a production
# address trusts no extra authority by default, and a home URL with a path is refused with a
# clear message. Usage: configure_test.sh <source dir>
set -u
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
common=(-G Ninja -DPLAZA_BUILD_TESTS=OFF -DPLAZA_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=)

cmake -S "$src" -B "$work/prod" "${common[@]}" -DPLAZA_HOME_URL=https://plaza.example.com/ >"$work/prod.log" 2>&1 \
  || { echo "FAIL: a production address does not configure"; cat "$work/prod.log"; fail=1; }
if ! grep -qx 'PLAZA_EXTRA_CA_FILE:FILEPATH=' "$work/prod/CMakeCache.txt" 2>/dev/null; then
  echo "FAIL: a production address trusts an extra authority by default:"
  grep PLAZA_EXTRA_CA_FILE "$work/prod/CMakeCache.txt"
  fail=1
fi

check_refused() {  # name, expected text, cmake arguments...
  local name="$1" text="$2"; shift 2
  if cmake -S "$src" -B "$work/$name" "${common[@]}" "$@" >"$work/$name.log" 2>&1; then
    echo "FAIL: $name was accepted"; fail=1
  elif ! tr -s ' \n' ' ' <"$work/$name.log" | grep -qF "$text"; then
    echo "FAIL: $name was refused without saying why:"; cat "$work/$name.log"; fail=1
  fi
}
check_refused subpath "a service under a sub-path is not supported" -DPLAZA_HOME_URL=https://plaza.example.com/sub/
check_refused nopath "must be an absolute https URL of a host with the path /" -DPLAZA_HOME_URL=https://plaza.example.com
check_refused sandboxca "is the local sandbox's certificate authority" -DPLAZA_HOME_URL=https://plaza.example.com/ \
  "-DPLAZA_EXTRA_CA_FILE=$src/sandbox/state/ca.pem"
check_refused planphrase "PLAZA_PLAN_CONFIRMATION must be 15 characters" -DPLAZA_PLAN_CONFIRMATION=START
check_refused cardhost "PLAZA_CARD_PAGE_HOST must be a host name" "-DPLAZA_CARD_PAGE_HOST=https://evil.example/x"
[ "$fail" = 0 ] && echo "ok"
exit "$fail"

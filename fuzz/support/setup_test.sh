#!/bin/sh
# Checks of the fuzzing set-up (ctest -L fuzz-setup, run by scripts/fuzz.sh).
#   setup_test.sh ubsan SELFTEST   a UBSan report fails the fuzzer
#   setup_test.sh jobs FUZZER      libFuzzer's jobs and workers run; they are
#                                  started through the shell with argv[0]
set -u
what=$1
fuzzer=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
case $what in
ubsan)
  printf '\001\000\000\000' > input
  "$fuzzer" input > log 2>&1
  rc=$?
  if [ "$rc" -eq 0 ] || ! grep -q "runtime error:" log; then
    cat log
    echo "setup_test: the report did not fail the run (exit $rc)"
    exit 1
  fi
  ;;
jobs)
  "$fuzzer" -jobs=2 -workers=2 -runs=100 > log 2>&1
  for n in 0 1; do
    if ! grep -q "Done 100 runs" "fuzz-$n.log" 2>/dev/null; then
      cat log "fuzz-$n.log" 2>/dev/null
      echo "setup_test: job $n did not run"
      exit 1
    fi
  done
  ;;
*)
  echo "setup_test: unknown check $what"
  exit 2
  ;;
esac

#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#  1. the program, its window tests (each group on an Xvfb display of its
#     own) and the core tests;
#  2. every test again under AddressSanitizer and UBSan (clang), with every
#     fuzz target run over its corpus of kept inputs.
# At its end (also when a phase fails) it prints the time of each phase.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

phases=() seconds=() outcome=failed
started=$SECONDS
summary() {
  local rc=$?
  echo
  echo "== phase                      seconds"
  local i
  for i in "${!phases[@]}"; do
    printf '   %-26s %7s\n' "${phases[$i]}" "${seconds[$i]}"
  done
  printf '   %-26s %7s\n' "all ($outcome)" "$((SECONDS - started))"
  exit "$rc"
}
trap summary EXIT
# phase NAME COMMAND...: runs one phase and notes its time (a failed phase too).
phase() {
  local name=$1 t=$SECONDS rc=0
  shift
  echo "== $name"
  "$@" || rc=$?
  phases+=("$name$( ((rc == 0)) || echo ' (failed)')")
  seconds+=("$((SECONDS - t))")
  return "$rc"
}

export PICTORAVELL_REQUIRE_TOOLS=1 NO_AT_BRIDGE=1
jobs=$(nproc)
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")

phase "packages" bash scripts/deps.sh --test

phase "main build" bash scripts/build.sh build -DPICTORAVELL_UI=ON -DPICTORAVELL_TESTS=ON -DPICTORAVELL_BENCH=ON \
  -DPICTORAVELL_SANITIZE=OFF -DPICTORAVELL_FUZZ=OFF -DPICTORAVELL_WERROR=ON "-DPICTORAVELL_OPT_FLAGS=-O2 -g1"
phase "main tests" "${xvfb[@]}" ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600

phase "sanitizer build" env CC=clang CXX=clang++ bash scripts/build.sh build-sanitize \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTORAVELL_UI=ON -DPICTORAVELL_TESTS=ON -DPICTORAVELL_BENCH=OFF \
  -DPICTORAVELL_SANITIZE=ON -DPICTORAVELL_FUZZ=ON -DPICTORAVELL_WERROR=ON \
  "-DPICTORAVELL_OPT_FLAGS=-O1 -gline-tables-only"
phase "sanitizer tests" "${xvfb[@]}" ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 1500
outcome=passed

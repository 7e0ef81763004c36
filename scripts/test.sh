#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#  1. the program, its window tests (each group on an Xvfb display of its
#     own) and the core tests;
#  2. every test again under AddressSanitizer and UBSan (clang), with every
#     fuzz target run over its corpus of kept inputs (the window tests only
#     on four cores or more, see below).
# At its end (also when a phase fails) it prints the time of each phase and,
# when tests failed, which test cases and their first failure messages, so a
# log cut to its last lines still says what failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

phases=() seconds=() outcome=failed
failures=$(mktemp)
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
  [ -s "$failures" ] && cat "$failures"
  rm -f "$failures"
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

# run_tests TREE TIMEOUT [beside]: runs a tree's tests with a temporary folder of
# their own, which they must leave empty; when some fail (or left something
# there), notes the failed test cases, the first lines of each failure and
# what was left for the summary.
# Each test takes one of $jobs "cpus" slots (CMakeLists.txt), but the window
# tests' entries: they spend most of their time waiting for windows (a
# fifth of one core each), so with BESIDE all of them run beside the other
# tests; without it (under the sanitizers, where they are far heavier) they
# count among the $jobs tests at once.
run_tests() {
  local tree=$1 rc=0 log slots windows=0
  log=$(mktemp)
  slots=$(mktemp)
  [ "${3:-}" = beside ] && windows=$(ctest --test-dir "$tree" -N -R '^ui_tests\.' | grep -c ' ui_tests\.' || true)
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "0", "slots": %d}]}]}\n' "$jobs" >"$slots"
  "${xvfb[@]}" bash tests/support/in_private_tmp.sh \
    ctest --test-dir "$tree" --output-on-failure -j"$((jobs + windows))" --resource-spec-file "$slots" \
    --timeout "$2" 2>&1 | tee "$log" || rc=$?
  if ((rc != 0)); then
    {
      echo
      echo "== failed in $tree"
      sed -n '/^in_private_tmp.sh: /,$p' "$log" | head -n 41
      grep -h -E '^\[  FAILED  \] [A-Za-z_0-9]+\.' "$tree"/Testing/Temporary/LastTest*.log |
        sed -E 's/ \([0-9]+ ms\)$//' | sort -u | head -n 20
      grep -h -A4 -E ': Failure$|ERROR: AddressSanitizer|runtime error:|Gtk-CRITICAL|wxWidgets Debug Alert' \
        "$tree"/Testing/Temporary/LastTest*.log | head -n 40
    } >>"$failures" || true
  fi
  rm -f "$log" "$slots"
  return "$rc"
}

export PICTORAVELL_REQUIRE_TOOLS=1 NO_AT_BRIDGE=1
jobs=$(nproc)
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")

phase "packages" bash scripts/deps.sh --test

phase "main build" bash scripts/build.sh build -DPICTORAVELL_UI=ON -DPICTORAVELL_TESTS=ON -DPICTORAVELL_BENCH=ON \
  -DPICTORAVELL_SANITIZE=OFF -DPICTORAVELL_FUZZ=OFF -DPICTORAVELL_WERROR=ON "-DPICTORAVELL_OPT_FLAGS=-O2 -g1"
phase "main tests" run_tests build 600 beside

# The window tests run under the sanitizers too where there is time for them:
# on fewer than four cores building and running them a second time would take
# the whole run past half an hour, so there the sanitizer pass covers
# every other test and the fuzz corpora. PICTORAVELL_SANITIZE_UI=ON or OFF
# chooses either way.
if ((jobs >= 4)); then sanitize_ui=ON; else sanitize_ui=OFF; fi
sanitize_ui=${PICTORAVELL_SANITIZE_UI:-$sanitize_ui}
echo "== window tests under the sanitizers: $sanitize_ui ($jobs cores)"
phase "sanitizer build" env CC=clang CXX=clang++ bash scripts/build.sh build-sanitize \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTORAVELL_UI="$sanitize_ui" -DPICTORAVELL_TESTS=ON -DPICTORAVELL_BENCH=OFF \
  -DPICTORAVELL_SANITIZE=ON -DPICTORAVELL_FUZZ=ON -DPICTORAVELL_WERROR=ON \
  "-DPICTORAVELL_OPT_FLAGS=-O1 -gline-tables-only"
phase "sanitizer tests" run_tests build-sanitize 1500
outcome=passed

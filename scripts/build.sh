#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh DIR [cmake options...]
# Says each step: a new tree's configuration shows CMake's checks as they go
# (the compiler's and every library's, the first time takes a while); a tree
# configured before says only the step, and CMake's lines when it fails. The
# build shows each step as [N/M].
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
# Share compiled objects between clones of the tree.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
echo "Configuring $dir ..."
if [ -f "$dir/CMakeCache.txt" ]; then
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  cmake -S . -B "$dir" -G Ninja "$@" >"$log" || { cat "$log"; exit 1; }
else
  cmake -S . -B "$dir" -G Ninja "$@"
fi
jobs=${JOBS:-$(nproc)}
echo "Building $dir ($jobs at a time) ..."
cmake --build "$dir" -j"$jobs"

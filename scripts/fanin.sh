#!/usr/bin/env bash
# Counts how many compiled .cpp files reach a header through includes, direct
# or not, in a built tree: scripts/fanin.sh BUILD_DIR HEADER [HEADER...]
# HEADER is a path relative to the source root (imaging/RasterImage.h).
# Reads the header lists ninja records per object (ninja -t deps), so build
# the tree first. A .cpp compiled into several targets counts once.
# Prints "reached/total header" per header; with FANIN_LIST=1 also the files
# that reach it.
set -euo pipefail
dir=$1; shift
src=$(cd "$(dirname "$0")/.." && pwd)
rel=$(realpath --relative-to="$dir" "$src")   # how ninja spells the source root
ninja -C "$dir" -t deps | awk -v src="$src/" -v rel="$rel/" -v list="${FANIN_LIST:-0}" '
  function flush(   h) {
    if (cpp == "" || (cpp in done)) return
    done[cpp] = 1; total++
    for (h in want) if (h in seen) { hits[h]++; if (list) files[h] = files[h] "  " cpp "\n" }
  }
  BEGIN { for (i = 1; i < ARGC; i++) want[ARGV[i]] = 1; ARGC = 1 }
  /^[^ ]/ { flush(); cpp = ""; first = 1; delete seen; next }
  /^    / {
    f = $1
    if (index(f, src) == 1) f = substr(f, length(src) + 1)
    else if (index(f, rel) == 1) f = substr(f, length(rel) + 1)
    if (first) { first = 0; if (f ~ /\.cpp$/ && f !~ /^\//) cpp = f; next }
    seen[f] = 1
  }
  END {
    flush()
    for (h in want) { printf "%d/%d %s\n", hits[h], total, h; if (list) printf "%s", files[h] }
  }' "$@"

#!/usr/bin/env bash
# Every comparison with another program that the performance goals name, one
# after another on the same two pinned cores, in one table: the job, our
# median, the other program's median, the ratio ours / theirs (below 1: ours
# is faster or smaller) and peak memory where the script measures it.
#
#   cached folder, fresh process, 5,000 / 15,000 / 50,000 files  compare_browser.sh (ours only)
#   cold folder of 4000 x 3000 JPEGs -> 160 px vs vipsthumbnail     compare_browser.sh
#   batch to PNG, one and two cores vs mogrify                      compare_batch.sh
#   JPEG decode / encode q90, 24 MP vs djpeg / cjpeg                compare_jpeg_png.sh
#   GIF frame optimisation (mode 1) vs gifsicle -O2                 compare_frame_optimize.sh
#   24 MP picture, 20 commands: undo history memory                 pictoravell_bench (UndoBench)
#
# The scripts do the measuring; this one runs each REPEATS times under
# `taskset` on the same cores and takes the median of each row (the batch
# script takes its own medians). Sizes and repeats are the scripts' own.
# Usage: bench/compare_all.sh [build dir]   (default: build)
# Environment: QUICK=1 (fewer files, one run of each), REPEATS (3), CORES
# (two CPUs, e.g. "2,3"; default the two least busy), OUT_DIR (keeps each
# script's own output there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/lib/cores.sh"
build=$(cd "${1:-$root/build}" && pwd)
bench=$build/pictoravell_bench
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 1; }
export QUICK=${QUICK:-0}
repeats=${REPEATS:-$([ "$QUICK" = 1 ] && echo 1 || echo 3)}
CORES=$(pick_cores 2)
export CORES
out=${OUT_DIR:-$(mktemp -d)}
mkdir -p "$out"
[ -n "${OUT_DIR:-}" ] || trap 'rm -rf "$out"' EXIT
py=/usr/bin/python3

# run name command...: the command's output, REPEATS times, in $out/name.N.
run() {
  local name=$1 times=$repeats; shift
  [ "$name" = batch ] && times=1
  for r in $(seq "$times"); do
    echo "[$(date +%H:%M:%S)] $name, run $r of $times" >&2
    taskset -c "$CORES" "$@" >"$out/$name.$r" 2>"$out/$name.$r.err" || echo "$name run $r failed (see $out)" >&2
  done
}

run browser "$root/bench/compare_browser.sh" "$build"
run batch env JOBS=png REPEATS="${REPEATS:-}" "$root/bench/compare_batch.sh" "$build"
run jpeg env QUALITY=90 "$root/bench/compare_jpeg_png.sh" "$build"
run gif "$root/bench/compare_frame_optimize.sh" "$build"
run undo "$bench" --benchmark_format=json \
  --benchmark_filter='BM_UndoExactCommands24Mp/declared:(0/commands:20/budget_MB:100000|1/commands:20/budget_MB:0)/|BM_UndoSnapshotPastBudget24Mp'

echo "pinned to CPUs $CORES; medians of $repeats run(s) of each script (QUICK=$QUICK)"
$py - "$out" <<'PY'
import glob, json, re, statistics, sys
out = sys.argv[1]
rows = []  # (job, ours, theirs, peak)

def texts(name):
    return [open(p).read() for p in sorted(glob.glob(f"{out}/{name}.[0-9]*")) if not p.endswith(".err")]

def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None

def collect(name, pattern, groups):
    """Median of each numbered group of the first line matching pattern, over the runs."""
    found = []
    for text in texts(name):
        for line in text.splitlines():
            m = re.match(pattern, line.strip())
            if m:
                found.append([float(m.group(g)) for g in groups])
                break
    if not found:
        return [None] * len(groups)
    return [med([f[i] for f in found]) for i in range(len(groups))]

# Cold folder and cached folder (compare_browser.sh).
cold_files = collect("browser", r"(\d+) files 4000x3000 -> 160 px", [1])[0]
cold_files = "?" if cold_files is None else f"{cold_files:.0f}"
for kind in ("no EXIF thumbnails", "EXIF thumbnails"):
    for threads, label in (("one thread", "one core"), (r"\d+ workers / processes", "two cores")):
        ot, om, vt, vm = collect("browser", rf"{kind}, {threads}\s+([\d.]+)\s+(\d+) MB\s+([\d.]+)\s+(\d+) MB", [1, 2, 3, 4])
        rows.append((f"cold folder {cold_files} JPEGs -> 160 px, {kind}, {label} (s) vs vipsthumbnail",
                     ot, vt, (om, vm)))
for files in (5000, 15000, 50000):
    for cell in (100, 160):
        lst, screen, every, peak = collect("browser", rf"{files} files, {cell}-pixel cells\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+(\d+)", [1, 2, 3, 4])
        if screen is None:
            continue
        rows.append((f"cached folder {files} files, {cell} px cells, fresh process: first screen (s)", screen, None, (peak, None)))
        rows.append((f"cached folder {files} files, {cell} px cells, fresh process: every thumbnail (s)", every, None, (peak, None)))

# Batch to PNG (compare_batch.sh, its own medians).
for n, label in ((1, "one core"), (2, "two cores")):
    o, m = collect("batch", rf"to PNG, {n} cores?\s+(\d+)\s+(\d+)", [1, 2])
    rows.append((f"batch JPEG -> PNG, {label} (ms) vs mogrify", o, m, (None, None)))
so, sm = collect("batch", r"two cores' speed-up over one\s+([\d.]+)x\s+([\d.]+)x", [1, 2])
speedup = (so, sm)

# JPEG decode and encode (compare_jpeg_png.sh).
d = collect("jpeg", r"JPEG decode vs djpeg\s+([\d.]+)\s+([\d.]+)", [1, 2])
e = collect("jpeg", r"JPEG encode q(\d+) vs cjpeg\s+([\d.]+)\s+([\d.]+)", [1, 2, 3])
rows.append(("JPEG decode 24 MP q90 (ms) vs djpeg", d[0], d[1], (None, None)))
rows.append((f"JPEG encode 24 MP q{e[0] or 0:.0f} (ms) vs cjpeg", e[1], e[2], (None, None)))

# GIF frame optimisation, mode 1 beside -O2 (compare_frame_optimize.sh).
for anim in ("sprite", "clock", "scroll", "pan", "text"):
    found = []
    for text in texts("gif"):
        for line in text.splitlines():
            parts = [p.split() for p in line.split("|")]
            if len(parts) == 7 and parts[0] and parts[0][0] == anim and len(parts[6]) == 3:
                found.append((float(parts[6][0]), float(parts[6][1])))
                break
    rows.append((f"GIF frame optimisation '{anim}' (ms) vs gifsicle -O2", med([f[0] for f in found]) if found else None,
                 med([f[1] for f in found]) if found else None, (None, None)))

# Undo history of a 24 MP picture (UndoBench).
undo = {}
for text in texts("undo"):
    try:
        for b in json.loads(text)["benchmarks"]:
            undo.setdefault(b["name"], []).append(b)
    except ValueError:
        pass
def counter(prefix, key):
    return med([b.get(key) for name, runs in undo.items() if name.startswith(prefix) for b in runs])
rows.append(("24 MP, 20 commands: undo history MB, exact changes vs snapshots",
             counter("BM_UndoExactCommands24Mp/declared:1/commands:20", "history_added_MB"),
             counter("BM_UndoExactCommands24Mp/declared:0/commands:20", "history_added_MB"),
             (counter("BM_UndoExactCommands24Mp/declared:1/commands:20", "peak_added_MB"),
              counter("BM_UndoExactCommands24Mp/declared:0/commands:20", "peak_added_MB"))))
rows.append(("24 MP snapshot command past the budget (ms): spill worker vs waiting for the move",
             counter("BM_UndoSnapshotPastBudget24Mp/wait:0", "command_ms"),
             counter("BM_UndoSnapshotPastBudget24Mp/wait:1", "command_ms"),
             (counter("BM_UndoSnapshotPastBudget24Mp/wait:0", "peak_added_MB"),
              counter("BM_UndoSnapshotPastBudget24Mp/wait:1", "peak_added_MB"))))

def fmt(v, digits=3):
    if v is None:
        return "-"
    return f"{v:.{digits}f}" if abs(v) < 10 else f"{v:.0f}"
print(f"{'job':<86} {'ours':>9} {'peer':>9} {'ratio':>6} {'peak MB ours/peer':>18}")
for job, ours, theirs, (po, pt) in rows:
    ratio = f"{ours / theirs:.2f}" if ours is not None and theirs else "-"
    peak = "-" if po is None and pt is None else f"{fmt(po, 0)}/{fmt(pt, 0)}"
    print(f"{job:<86} {fmt(ours):>9} {fmt(theirs):>9} {ratio:>6} {peak:>18}")
if speedup[0] is not None:
    print(f"batch to PNG: two cores' speed-up over one: ours {speedup[0]:.2f}x, mogrify {speedup[1]:.2f}x (goal: ours >= 1.8x, both rows <= 0.50 ratio)")
PY

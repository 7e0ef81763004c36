#!/usr/bin/env bash
# Frame difference optimisation against gifsicle, one thread each, on the
# same unoptimised GIF animations (every frame complete, written by
# ImageMagick): the size of the optimised file and the time to read,
# optimise and write it.
#   ours:     ReadGif + OptimizeFrameDifferences (crop; in mode 1 unchanged
#             pixels transparent where that codes smaller, frame by frame)
#             + WriteGif
#   gifsicle: -O1 (crop to the changes) and -O2 (also transparency)
# Prints sizes and ratios (gifsicle / ours); a size ratio of 1 or more means
# ours is no larger. Times: ours in mode 2 beside -O1 (ms_2, O1_ms) and in
# mode 1 beside -O2 (ms_1, O2_ms). Then expansion of gifsicle's -O2 file: ours ReadGif +
# ExpandFrames (frames kept in memory) against gifsicle --unoptimize (which
# also writes its file), times and ratios.
# Where a frame's table fills (the clock's first frame fills it twice), the
# size depends on where the coder clears it: gifsicle clears a code or two
# before the table is full, we when it is full (or, in the last stretch of an
# image, not at all where the full table codes the rest in fewer bits). The
# parses then differ for the rest of the frame; moving our clear point
# earlier by 0..20 codes changes the clock by -54..+8 bytes with no trend, so
# its 16 bytes over gifsicle there are that, not a difference in the frames.
# Usage: bench/compare_frame_optimize.sh [build dir]   (default: build)
# Environment: THREADS, how many threads ours chooses frames on (1; the
# program itself uses every CPU it may): `THREADS=2 taskset -c 4,5 ...`
# times ours on two cores beside gifsicle's one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
py=/usr/bin/python3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Five animations: a sprite moving over a fixed background; a small change
# in a large picture (a clock); a scrolling band, where most pixels change; a
# photograph panned under a fixed window (every pixel changes); a line of
# text rolling through a box.
$py - "$dir" <<'PY'
import sys, os
import numpy as np
from PIL import Image
out = sys.argv[1]
def save(name, frames):
    d = os.path.join(out, name)
    os.makedirs(d)
    for i, f in enumerate(frames):
        Image.fromarray(f).save(os.path.join(d, f"f{i:03d}.png"))
h, w = 240, 320
y, x = np.mgrid[0:h, 0:w]
bg = np.stack([(x // 40) * 30, (y // 30) * 30, np.full_like(x, 90)], -1).astype(np.uint8)
sprite = []
for k in range(60):
    f = bg.copy()
    cx, cy = 20 + k * 4, 60 + (k * 9) % 120
    m = (x - cx) ** 2 + (y - cy) ** 2 < 400
    f[m] = (255, 220, 0)
    if k % 6 < 3: f[200:220, 10:60] = (255, 255, 255)
    sprite.append(f)
save("sprite", sprite)
H, W = 480, 640
y, x = np.mgrid[0:H, 0:W]
pic = np.stack([(x * 6 // W) * 40, (y * 6 // H) * 40, ((x + y) // 80 % 4) * 60], -1).astype(np.uint8)
clock = []
for k in range(40):
    f = pic.copy()
    f[20:44, 560:620] = (0, 0, 0)
    f[26:38, 566 + (k % 10) * 5:571 + (k % 10) * 5] = (255, 80, 80)
    clock.append(f)
save("clock", clock)
band = []
for k in range(40):
    f = np.stack([((x + 8 * k) // 16 % 8) * 32, (y // 16 % 8) * 32, np.full_like(x, 128)], -1).astype(np.uint8)
    f = f[:H // 2]
    band.append(f)
save("scroll", band)
# A photograph-like picture (smooth shading with grain) panned 3 pixels a frame.
rng = np.random.default_rng(5)
Y, X = np.mgrid[0:300, 0:520]
photo = np.stack([120 + 80 * np.sin(X / 37.0) * np.cos(Y / 23.0), 110 + 70 * np.cos((X + Y) / 41.0),
                  90 + 60 * np.sin(Y / 19.0)], -1) + rng.normal(0, 6, (300, 520, 3))
photo = np.clip(photo, 0, 255).astype(np.uint8)
save("pan", [photo[20:260, 3 * k:3 * k + 320] for k in range(40)])
# Text rolling up through a box: bars of glyph-like blocks on white.
text = np.full((400, 300, 3), 255, np.uint8)
for line in range(16):
    for word in range(6):
        x0 = 10 + word * 48 + (line * 7) % 11
        for g in range((line + word) % 5 + 3):
            text[line * 24 + 6:line * 24 + 18, x0 + g * 6:x0 + g * 6 + 4] = (20, 20, 60 + 10 * (line % 5))
roll = []
for k in range(50):
    f = np.full((120, 320, 3), 230, np.uint8)
    f[10:110, 10:310] = text[2 * k:2 * k + 100]
    roll.append(f)
save("text", roll)
PY

# Best of three runs of a command, in milliseconds.
best() {
  local best=999999999 t0 t1 t
  for _ in 1 2 3; do
    t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N)
    t=$(echo "($t1 - $t0) / 1000000" | bc -l)
    if (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  echo "$best"
}

# Our run of one mode: "milliseconds bytes"; the file stays as $1.ours.gif.
ours() {
  PICTORAVELL_FRAME_BENCH_FILE="$1" PICTORAVELL_FRAME_BENCH_MODE="$2" PICTORAVELL_FRAME_BENCH_THREADS="${THREADS:-1}" \
    "$build/pictoravell_bench" \
    --benchmark_filter='BM_FrameFileOptimize$' --benchmark_min_time=0.5 --benchmark_format=json 2>/dev/null |
    $py -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"], int(b["gif_bytes"]))'
}
ratio() { echo "$1 / $2" | bc -l; }
# Frames of two files with the same rectangle, as "k/n".
same_rects() {
  $py - "$1" "$2" <<'PY'
import re, subprocess, sys
def rects(path):
    info = subprocess.run(["gifsicle", "--info", path], capture_output=True, text=True).stdout
    return re.findall(r"\+ image #\d+ (\d+x\d+(?: at \d+,\d+)?)", info)
a, b = rects(sys.argv[1]), rects(sys.argv[2])
print(f"{sum(x == y for x, y in zip(a, b))}/{max(len(a), len(b))}")
PY
}

echo "Sizes in bytes; ratio = gifsicle / ours (1 or more: ours no larger)."
echo "'same rect': frames whose rectangle equals gifsicle's, which sets the frame choices apart from the coder"
echo "(gifsicle's -O levels also reorder the colour table, so small frames take fewer code bits)."
printf '%-7s %8s | %-26s %8s %6s | %-26s %8s %6s | %7s %7s %5s | %7s %7s %5s\n' anim input \
  "crop only (mode 2) same rect" "-O1" ratio "transparent (1)  same rect" "-O2" ratio ms_2 O1_ms ratio ms_1 O2_ms ratio
for name in sprite clock scroll pan text; do
  convert -delay 10 -dispose none "$dir/$name"/f*.png "$dir/$name.gif"
  input=$(stat -c %s "$dir/$name.gif")
  gifsicle -O1 "$dir/$name.gif" -o "$dir/$name.o1.gif"
  gifsicle -O2 "$dir/$name.gif" -o "$dir/$name.o2.gif"
  read -r crop_ms crop < <(ours "$dir/$name.gif" 2)
  crop_re=$(same_rects "$dir/$name.gif.ours.gif" "$dir/$name.o1.gif")
  read -r transp_ms transp < <(ours "$dir/$name.gif" 1)
  transp_re=$(same_rects "$dir/$name.gif.ours.gif" "$dir/$name.o2.gif")
  o1=$(stat -c %s "$dir/$name.o1.gif")
  o2=$(stat -c %s "$dir/$name.o2.gif")
  o1_ms=$(best gifsicle -O1 "$dir/$name.gif" -o "$dir/t.gif")
  o2_ms=$(best gifsicle -O2 "$dir/$name.gif" -o "$dir/t.gif")
  printf '%-7s %8d | %9d %9s %6s | %8d %6.3f | %9d %9s %6s | %8d %6.3f | %7.1f %7.1f %5.2f | %7.1f %7.1f %5.2f\n' \
    "$name" "$input" "$crop" "$crop_re" "" "$o1" "$(ratio "$o1" "$crop")" "$transp" "$transp_re" "" "$o2" \
    "$(ratio "$o2" "$transp")" "$crop_ms" "$o1_ms" "$(ratio "$o1_ms" "$crop_ms")" "$transp_ms" "$o2_ms" \
    "$(ratio "$o2_ms" "$transp_ms")"
done

echo
echo "Expansion of the -O2 files (ms; ratio = gifsicle / ours)"
for name in sprite clock scroll pan text; do
  ours_ms=$(PICTORAVELL_FRAME_BENCH_FILE="$dir/$name.o2.gif" "$build/pictoravell_bench" \
    --benchmark_filter='BM_FrameFileExpand$' --benchmark_min_time=0.5 --benchmark_format=json 2>/dev/null |
    $py -c 'import json,sys; print(json.load(sys.stdin)["benchmarks"][0]["real_time"])')
  un_ms=$(best gifsicle --unoptimize "$dir/$name.o2.gif" -o "$dir/t.gif")
  printf '%-7s ours %7.1f   gifsicle --unoptimize %7.1f   ratio %5.2f\n' "$name" "$ours_ms" "$un_ms" \
    "$(ratio "$un_ms" "$ours_ms")"
done

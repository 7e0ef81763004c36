#!/usr/bin/env bash
# Side-by-side timing of batch conversions of camera JPEGs (4000 x 3000,
# quality 92, EXIF), this program's batch run (pictoravell_bench) against
# ImageMagick's mogrify on copies of the same files, both pinned to the same
# cores:
#   png:  every picture written whole as PNG (BM_BatchToPng; mogrify -format png)
#   jpeg: limited to 640 x 480, JPEG quality 100 (BM_BatchLimit640Jpeg;
#         mogrify -resize 640x480 -quality 100)
# Each job runs on one core (one worker; MAGICK_THREAD_LIMIT=1) and on two
# (two workers; two threads), medians of REPEATS runs, alternating the two
# programs. Goal for PNG: two cores give at least 1.8x one core's speed, and
# ours takes at most 0.5x mogrify's time on both.
# Usage: bench/compare_batch.sh [build dir] [count]   (defaults: build, 48)
# Environment: JOBS ("png jpeg"), REPEATS (3), CORES (two CPUs, e.g. "2,3";
# default the two least busy), QUICK=1 (16 files, one run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/lib/cores.sh"
build=${1:-$root/build}
quick=${QUICK:-0}
count=${2:-$([ "$quick" = 1 ] && echo 16 || echo 48)}
repeats=${REPEATS:-$([ "$quick" = 1 ] && echo 1 || echo 3)}
jobs=${JOBS:-png jpeg}
bench=$build/pictoravell_bench
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 1; }
command -v mogrify >/dev/null || { echo "mogrify missing (imagemagick)" >&2; exit 1; }
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
py=/usr/bin/python3
cores=$(pick_cores 2)
one=${cores%%,*}

# Eight different photo-like pictures with a camera's EXIF block, copied to
# $count files (decoding costs the same whatever the copy).
mkdir -p "$tmp/cam"
$py - "$tmp/cam" "$count" <<'PY'
import sys, shutil, numpy as np
from PIL import Image
out, count = sys.argv[1], int(sys.argv[2])
rng = np.random.default_rng(7)
y, x = np.mgrid[0:3000, 0:4000]
for k in range(8):
    small = Image.fromarray(rng.integers(0, 256, (30, 40, 3), dtype=np.uint8)).resize((4000, 3000), Image.BICUBIC)
    a = np.asarray(small).astype(np.int16)
    a += ((np.sin(x / (5.0 + k)) * np.cos(y / 9.0)) * 14).astype(np.int16)[..., None]
    a += rng.integers(-5, 6, a.shape, dtype=np.int16)
    img = Image.fromarray(np.clip(a, 0, 255).astype(np.uint8))
    exif = Image.Exif(); exif[0x010F] = "Camera Maker"; exif[0x0110] = "Model 12"; exif[0x0132] = "2026:12:10 12:00:00"
    img.save(f"{out}/base{k}.jpg", quality=92, exif=exif)
for i in range(count):
    shutil.copy(f"{out}/base{i % 8}.jpg", f"{out}/IMG_{i:04d}.jpg")
for k in range(8):
    import os; os.remove(f"{out}/base{k}.jpg")
PY

# ours job workers -> ms
ours() {
  local name=BM_BatchToPng; [ "$1" = jpeg ] && name=BM_BatchLimit640Jpeg
  local pin=$one; [ "$2" = 2 ] && pin=$cores
  PICTORAVELL_BENCH_BATCH_DIR=$tmp/cam taskset -c "$pin" "$bench" --benchmark_filter="^$name/$2/" \
    --benchmark_format=json 2>/dev/null |
    $py -c 'import json,sys; d=json.load(sys.stdin); print("%.0f" % d["benchmarks"][0]["real_time"])'
}
# theirs job threads -> ms (mogrify writes into a fresh folder; JPEG output
# replaces the files, so it works on a fresh copy)
theirs() {
  local pin=$one; [ "$2" = 2 ] && pin=$cores
  rm -rf "$tmp/im" "$tmp/im-out"; mkdir -p "$tmp/im-out"
  local src=$tmp/cam args=(-path "$tmp/im-out" -format png)
  if [ "$1" = jpeg ]; then cp -r "$tmp/cam" "$tmp/im"; src=$tmp/im; args=(-resize 640x480 -quality 100); fi
  sync
  MAGICK_THREAD_LIMIT=$2 OMP_NUM_THREADS=$2 taskset -c "$pin" $py - "$src" "${args[@]}" <<'PY'
import glob, subprocess, sys, time
files = sorted(glob.glob(sys.argv[1] + "/*.jpg"))
t = time.perf_counter()
subprocess.run(["mogrify"] + sys.argv[2:] + files, check=True)
print("%.0f" % ((time.perf_counter() - t) * 1000))
PY
}
ratio() { $py -c "print('%.2f' % ($1 / $2))"; }

# Warm the page cache for both.
cat "$tmp"/cam/*.jpg > /dev/null
echo "pinned to CPUs $cores; medians of $repeats runs"
printf '%-40s %10s %10s %8s\n' "$count JPEGs 4000x3000" "ours ms" "mogrify ms" "ratio"
for job in $jobs; do
  declare -A o=() m=()
  for workers in 1 2; do
    os=() ms=()
    for _ in $(seq "$repeats"); do os+=("$(ours "$job" "$workers")"); ms+=("$(theirs "$job" "$workers")"); done
    o[$workers]=$(median "${os[@]}"); m[$workers]=$(median "${ms[@]}")
    label="to PNG"; [ "$job" = jpeg ] && label="to 640x480 JPEG q100"
    cores_word=core; [ "$workers" = 2 ] && cores_word=cores
    printf '%-40s %10s %10s %8s\n' "$label, $workers $cores_word" "${o[$workers]}" "${m[$workers]}" \
      "$(ratio "${o[$workers]}" "${m[$workers]}")"
  done
  printf '%-40s %10s %10s\n' "  two cores' speed-up over one" "$(ratio "${o[1]}" "${o[2]}")x" \
    "$(ratio "${m[1]}" "${m[2]}")x"
done

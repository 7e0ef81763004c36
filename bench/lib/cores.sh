# Sourced by the compare scripts: which cores to pin both sides of a
# comparison to.
#
# pick_cores N: the N least busy CPUs this process may use, over one second
# of /proc/stat, as a taskset list ("3,5"). CORES, when set, is used as it
# stands (a comma list).
pick_cores() {
  if [ -n "${CORES:-}" ]; then echo "$CORES"; return; fi
  /usr/bin/python3 - "$1" <<'PY'
import os, sys, time
def idle():
    out = {}
    for line in open("/proc/stat"):
        f = line.split()
        if f[0].startswith("cpu") and f[0] != "cpu":
            v = list(map(int, f[1:]))
            out[int(f[0][3:])] = (v[3] + v[4], sum(v))
    return out
allowed = sorted(os.sched_getaffinity(0))
a = idle(); time.sleep(1); b = idle()
busy = {c: 1 - (b[c][0] - a[c][0]) / max(1, b[c][1] - a[c][1]) for c in allowed if c in a and c in b}
print(",".join(str(c) for c in sorted(sorted(busy, key=busy.get)[: int(sys.argv[1])])))
PY
}

# median V...: the median of the numbers.
median() { /usr/bin/python3 -c 'import statistics,sys; print("%.0f" % statistics.median(map(float, sys.argv[1:])))' "$@"; }

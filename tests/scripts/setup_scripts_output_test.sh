#!/usr/bin/env bash
# scripts/deps.sh and scripts/build.sh say what they are doing while they do
# it: deps.sh names what it installs and shows the package manager's own
# lines, and says nothing at all when nothing is missing; build.sh says each
# step, shows a new tree's configure checks and the build's [N/M] lines, and
# shows CMake's lines of a configure that fails. apt-get, dpkg-query, sudo and
# cmake are stand-ins on the PATH that print what the real ones print.
set -uo pipefail
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir "$bin"

cat >"$bin/dpkg-query" <<'STANDIN'
#!/usr/bin/env bash
# dpkg-query -W -f=FORMAT PACKAGE: "installed" unless PACKAGE is in $MISSING.
p=${!#}
for m in $MISSING; do [ "$m" = "$p" ] && exit 1; done
printf installed
STANDIN
cat >"$bin/apt-get" <<'STANDIN'
#!/usr/bin/env bash
echo "$*" >>"$WORK/apt-get.calls"
case $1 in
  update) echo "Hit:1 http://deb.example/debian bookworm InRelease"
          echo "Reading package lists..." ;;
  install) n=0
           for p in "$@"; do
             case $p in -*|install) continue ;; esac
             n=$((n + 1))
             echo "Get:$n http://deb.example/debian bookworm/main amd64 $p 1.0-1 [100 kB]"
             echo "Unpacking $p (1.0-1) ..."
             echo "Setting up $p (1.0-1) ..."
           done ;;
esac
STANDIN
cat >"$bin/sudo" <<'STANDIN'
#!/usr/bin/env bash
exec "$@"
STANDIN
cat >"$bin/cmake" <<'STANDIN'
#!/usr/bin/env bash
if [ "$1" = "--build" ]; then
  echo "[1/2] Building CXX object CMakeFiles/pictoravell.dir/main.cpp.o"
  echo "[2/2] Linking CXX executable pictoravell"
  exit 0
fi
while [ $# -gt 0 ]; do [ "$1" = "-B" ] && dir=$2; shift; done
echo "-- The CXX compiler identification is GNU 12.2.0"
echo "-- Looking for jpeg_read_header in libjpeg"
if [ -n "${CONFIGURE_FAILS:-}" ]; then
  echo "CMake Error: libpng is missing" >&2
  exit 1
fi
mkdir -p "$dir" && touch "$dir/CMakeCache.txt"
echo "-- Build files have been written to: $dir"
STANDIN
chmod +x "$bin"/*
export PATH="$bin:$PATH" WORK="$work"

# run SCRIPT ARGS...: runs a script with the stand-ins; sets out and rc.
run() { out=$(bash "$scripts/$1" "${@:2}" 2>&1); rc=$?; }
# expect CASE STATUS SHOWN HIDDEN: lines (|-separated) the output holds and
# lines it must not hold.
expect() {
  local name=$1 status=$2 shown=$3 hidden=$4 line
  ((rc == status)) || fail "$name: ended with $rc, not $status: $out"
  IFS='|' read -ra lines <<<"$shown"
  for line in "${lines[@]}"; do
    grep -qF -- "$line" <<<"$out" || fail "$name: did not show '$line' in: $out"
  done
  IFS='|' read -ra lines <<<"$hidden"
  for line in "${lines[@]}"; do
    ! grep -qF -- "$line" <<<"$out" || fail "$name: showed '$line' in: $out"
  done
}

# Nothing missing: not a word, and the package manager is not run.
MISSING="" run deps.sh --test
[ -z "$out" ] && ((rc == 0)) || fail "deps.sh with nothing missing said: $out"
[ ! -e "$work/apt-get.calls" ] || fail "deps.sh with nothing missing ran apt-get $(cat "$work/apt-get.calls")"

# Two missing: named, then the package manager's lines for each.
MISSING="cmake xdg-utils" run deps.sh
expect "deps.sh with two missing" 0 \
  "Installing: cmake xdg-utils|Hit:1 http://deb.example/debian bookworm InRelease|Get:1 http://deb.example/debian bookworm/main amd64 cmake|Setting up cmake (1.0-1)|Setting up xdg-utils (1.0-1)" ""

tree=$work/build
run build.sh "$tree" -DPICTORAVELL_UI=ON
expect "build.sh on a new tree" 0 \
  "Configuring $tree|-- The CXX compiler identification is GNU|-- Looking for jpeg_read_header|Building $tree|[1/2] Building CXX object|[2/2] Linking" ""
run build.sh "$tree" -DPICTORAVELL_UI=ON
expect "build.sh on a configured tree" 0 \
  "Configuring $tree|Building $tree|[2/2] Linking" "-- The CXX compiler identification"
CONFIGURE_FAILS=1 run build.sh "$tree" -DPICTORAVELL_UI=ON
expect "build.sh whose configure fails" 1 \
  "Configuring $tree|-- Looking for jpeg_read_header|CMake Error: libpng is missing" "Building $tree|[1/2]"
echo "setup scripts: 5 cases"

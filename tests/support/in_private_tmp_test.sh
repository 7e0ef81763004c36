#!/usr/bin/env bash
# in_private_tmp.sh passes a command that leaves its temporary folder empty,
# fails one that leaves something there, naming each entry, keeps a failed
# command's own exit status, and removes the folder in every case.
set -uo pipefail
check=$(dirname "$0")/in_private_tmp.sh
fail() { echo "FAIL: $*" >&2; exit 1; }
record=$(mktemp)
trap 'rm -f "$record"' EXIT

# case: script run in TMPDIR | exit status | text the report holds ('' none)
while IFS='|' read -r script status said; do
  out=$(bash "$check" bash -c "echo \"\$TMPDIR\" >'$record'; $script" 2>&1)
  rc=$?
  ((rc == status)) || fail "'$script' ended with $rc, not $status: $out"
  if [ -n "$said" ]; then
    grep -qF -- "$said" <<<"$out" || fail "'$script' did not name $said: $out"
  else
    [ -z "$out" ] || fail "'$script' said: $out"
  fi
  used=$(cat "$record")
  [ -n "$used" ] && [ ! -e "$used" ] || fail "'$script' left the folder $used"
done <<'EOF'
d=$(mktemp -d); touch "$d/log"; rm -r "$d"|0|
mkdir "$TMPDIR/made-here"; touch "$TMPDIR/made-here/openbox.err"|1|made-here/openbox.err
touch "$TMPDIR/offscreen1"; chmod 0 "$TMPDIR"|1|offscreen1
touch "$TMPDIR/left"; exit 3|3|left
EOF
echo "in_private_tmp.sh: 4 cases"

#!/usr/bin/env bash
# Runs a command with TMPDIR set to a fresh folder of its own and fails when
# the command leaves anything there, naming what was left (each test removes
# what it made):   in_private_tmp.sh COMMAND [ARGS...]
# The folder goes afterwards either way. The command's own exit status is
# kept when it failed.
set -uo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
TMPDIR=$tmp "$@"
rc=$?
chmod -R u+rwx "$tmp" 2>/dev/null  # what a test left unreadable is listed and removed too
# What is left, a folder with a slash and with what it holds.
left=$(find "$tmp" -mindepth 1 -maxdepth 2 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | sort | head -n 40)
if [ -n "$left" ]; then
  {
    echo "in_private_tmp.sh: left in the temporary folder by $*:"
    sed 's/^/  /' <<<"$left"
  } >&2
  ((rc != 0)) || rc=1
fi
exit "$rc"

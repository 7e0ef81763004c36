#!/usr/bin/env bash
# Runs a command on an X display of its own (a private Xvfb server), so that
# groups of window tests run side by side without sharing a pointer, keyboard
# focus or clipboard:   with_display.sh COMMAND [ARGS...]
# Without Xvfb the command runs as it is (window tests then report "skipped").
set -uo pipefail
command -v Xvfb >/dev/null || exec "$@"
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.err" &
server=$!
stop() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"; }
trap stop EXIT
trap 'exit 143' TERM INT
# (as long as a minute on a machine busy with other work)
for _ in $(seq 1200); do
  grep -q . "$dir/display" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
number=$(head -n1 "$dir/display" 2>/dev/null)
if [ -z "$number" ]; then
  echo "with_display.sh: Xvfb did not start:" >&2
  cat "$dir/xvfb.err" >&2
  exit 1
fi
DISPLAY=":$number" "$@"

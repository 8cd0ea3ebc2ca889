#!/bin/bash
# The app's resident memory with a history open, from outside: the host and each WebKit process,
# after a cold start (fresh profile) and after the warm start that follows, once the page has
# stored its scan. RSS counts the pages of shared libraries (WebKit, JavaScriptCore, the GL
# driver WebKit loads) once per process; PSS shares them out, so its sum is what the three
# processes hold together.
# Usage:
#   xvfb-run -a -s "-screen 0 1280x900x24" bench/app/memory.sh build/tallywise PROJECTS
set -euo pipefail
app=$(realpath "$1")
projects=$(realpath "$2")
home=$(mktemp -d /tmp/tallywise-memory-XXXX)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.claude"
ln -s "$projects" "$home/.claude/projects"
kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$2/smaps_rollup"; }
for start in cold warm; do
  HOME=$home TALLYWISE_LOG=scan "$app" 2>"$home/log" &
  pid=$!
  for _ in $(seq 1 600); do grep -q "^scan stored" "$home/log" && break; sleep 0.1; done
  sleep 3  # what the page does after storing (the first render's leftovers, a GC) settles
  rss=0; pss=0; line=""
  for p in $pid $(pgrep -P "$pid"); do
    r=$(kb Rss "$p"); s=$(kb Pss "$p")
    rss=$((rss + r)); pss=$((pss + s))
    line="$line $(cut -c1-15 "/proc/$p/comm") RSS $((r / 1024)) PSS $((s / 1024));"
  done
  echo "$start:$line total RSS $((rss / 1024)) MB, PSS $((pss / 1024)) MB; $(grep '^scan:' "$home/log")"
  kill "$pid"; wait "$pid" 2>/dev/null || true
done

#!/bin/sh
# Usage: same_output.sh NATIVE EXE FOLDER...
# Runs the native tallywise-analyze and its Windows build (under Wine) over every transcript in
# the folders that exist, and fails unless `summary` and `turns` print the same bytes; `history`
# too, once the Windows build's backslashes in the paths it lists are read as slashes (the
# listing joins with the platform's separator).
set -eu
native=$1
exe=$2
shift 2
run_exe() { "$(dirname "$0")/../../tools/wine-run.sh" "$exe" "$@"; }
compared=0
for folder in "$@"; do
  [ -d "$folder" ] || continue
  cd "$folder"
  files=$(find . -name '*.jsonl' | LC_ALL=C sort)
  [ -n "$files" ] || continue
  # shellcheck disable=SC2086
  "$native" summary $files >/tmp/tallywise-native.$$ 2>&1 || true
  # shellcheck disable=SC2086
  run_exe summary $files >/tmp/tallywise-exe.$$ 2>&1 || true
  cmp /tmp/tallywise-native.$$ /tmp/tallywise-exe.$$ || { echo "summary differs in $folder"; exit 1; }
  for file in $files; do
    "$native" turns "$file" >/tmp/tallywise-native.$$ 2>&1 || true
    run_exe turns "$file" >/tmp/tallywise-exe.$$ 2>&1 || true
    cmp /tmp/tallywise-native.$$ /tmp/tallywise-exe.$$ || { echo "turns differ for $folder/$file"; exit 1; }
  done
  now=1767225600000
  "$native" history --now $now . >/tmp/tallywise-native.$$ 2>&1 || true
  run_exe history --now $now . | sed 's/\\\\/\//g' >/tmp/tallywise-exe.$$ 2>&1 || true
  cmp /tmp/tallywise-native.$$ /tmp/tallywise-exe.$$ || { echo "history differs in $folder"; exit 1; }
  compared=$((compared + $(echo "$files" | wc -l)))
  cd - >/dev/null
done
rm -f /tmp/tallywise-native.$$ /tmp/tallywise-exe.$$
echo "same output on $compared transcripts"

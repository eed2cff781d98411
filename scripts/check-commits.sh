#!/usr/bin/env bash
# Checks the form of every commit message since BASE:
#   scripts/check-commits.sh [BASE]
# BASE defaults to the latest tag, or, with none, to the last commit made
# before the rule held. A message is a subject of at most 72 characters, a
# blank line, and a body whose lines are at most 72 characters. Merges are
# left out. Exits non-zero, naming each commit and line, on any that is not.
set -euo pipefail
cd "$(dirname "$0")/.."

# The last commit whose message was written before the rule.
readonly kFirstBase=a76f9dc
readonly kWidth=72

# A checkout owned by another user is still read (as root in CI, say).
git() {
  command git -c safe.directory="$PWD" "$@"
}

if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git checkout: no commit messages to check"
  exit 0
fi
if [ $# -gt 0 ]; then
  base="$1"
else
  base="$(git describe --tags --abbrev=0 2>/dev/null || echo "$kFirstBase")"
fi

# A shallow clone may end after BASE: then every commit it has came after it.
if git rev-parse -q --verify "$base^{commit}" >/dev/null; then
  range=("$base..HEAD")
elif [ "$(git rev-parse --is-shallow-repository)" = true ]; then
  echo "shallow clone without $base: checking every commit it has"
  range=(HEAD)
else
  echo "no commit $base in this repository" >&2
  exit 2
fi

faults=0
report() {
  echo "$1: $2" >&2
  faults=$((faults + 1))
}

for commit in $(git rev-list --no-merges "${range[@]}"); do
  name="$(git log -1 --format=%h "$commit")"
  mapfile -t lines < <(git log -1 --format=%B "$commit")
  subject="${lines[0]:-}"
  [ -n "$subject" ] || report "$name" "no subject"
  [ "${#subject}" -le "$kWidth" ] ||
    report "$name" "subject of ${#subject} characters: $subject"
  if [ "${#lines[@]}" -lt 3 ] || [ -n "${lines[1]}" ]; then
    report "$name" "no blank line and body after the subject"
  fi
  for ((at = 2; at < ${#lines[@]}; at++)); do
    [ "${#lines[at]}" -le "$kWidth" ] ||
      report "$name" "body line $((at + 1)) of ${#lines[at]} characters"
  done
done

if [ "$faults" -gt 0 ]; then
  echo "$faults commit message faults since $base" >&2
  exit 1
fi
echo "commit messages since $base: all well formed"

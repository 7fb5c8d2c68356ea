#!/usr/bin/env bash
# Checks that every commit since the last one that landed configures on its own, so that a
# bisect never stops at a commit whose CMake files name what is not there, and that its subject
# keeps to 72 characters. The last landed
# commit is kept in .ci/landed; where it is no ancestor of HEAD (a shallow clone, a rewritten
# history), the last 20 commits are checked.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "history: no git here"; exit 0; }

landed=$(cat .ci/landed 2>/dev/null || true)
if [[ -n $landed ]] && git merge-base --is-ancestor "$landed" HEAD 2>/dev/null; then
    range=("$landed..HEAD")
else
    range=(-n 20 HEAD)
fi
mapfile -t commits < <(git rev-list --reverse "${range[@]}")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
for commit in "${commits[@]}"; do
    subject=$(git log -1 --format=%s "$commit")
    if (($(LC_ALL=C.UTF-8 wc -m <<<"$subject") - 1 > 72)); then
        echo "history: ${commit:0:7} has a subject of over 72 characters: $subject" >&2
        failures=$((failures + 1))
    fi
    rm -rf "$scratch/src" "$scratch/build"
    mkdir "$scratch/src"
    git archive "$commit" | tar -x -C "$scratch/src"
    if cmake -S "$scratch/src" -B "$scratch/build" -G Ninja -DBUILD_TESTING=ON \
        >"$scratch/log" 2>&1; then
        echo "history: $(git log -1 --format='%h %s' "$commit"): configures"
    else
        echo "history: $(git log -1 --format='%h %s' "$commit"): does not configure" >&2
        grep -m 5 -E 'Error|error' "$scratch/log" >&2 || true
        failures=$((failures + 1))
    fi
done
exit $((failures > 0))

#!/usr/bin/env bash
# The bash completion of the tools, as bash asks it: each case is the words typed so far and
# what must be offered for the last one. Run by CTest with the built tools first on PATH.
set -uo pipefail
completion=$1
tools=$2
export PATH="$tools:$PATH"
# shellcheck source=/dev/null
source "$completion"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/Favorites" "$scratch/Fonts"
touch "$scratch/Fav.html" "$scratch/links.cache"

failures=0
# expect "WANTED (sorted, one space apart)" word...
expect()
{
    local wanted=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zelm "${COMP_WORDS[0]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: ${COMP_WORDS[*]} -> [$got], wanted [$wanted]"
        failures=$((failures + 1))
    else
        echo "ok: ${COMP_WORDS[*]}"
    fi
}

expect "--folder" zelm-page --fo
expect "--template --title" zelm-page --t
expect "$scratch/Favorites $scratch/Fonts" zelm-page --folder "$scratch/F"
expect "$scratch/Fav.html $scratch/Favorites $scratch/Fonts" zelm-page --template "$scratch/F"
expect "$scratch/Fav.html $scratch/Favorites $scratch/Fonts" zelm-page -o "$scratch/F"
expect "" zelm-page --title ""
expect "--colors" zelm-page --c
expect "firefox firefox-backup" zelm-import fire
expect "$scratch/Favorites $scratch/Fonts" zelm-import "$scratch/Fav.html" "$scratch/F"
expect "$scratch/Favorites $scratch/Fonts" zelm-import --force "$scratch/Fav.html" "$scratch/F"
expect "--cache" zelm-check --cac
expect "--quiet" zelm-check --qu
expect "--duplicates" zelm-check --dup
expect "" zelm-check --accept ""
expect "$scratch/links.cache" zelm-check --cache "$scratch/l"
expect "$scratch/Favorites $scratch/Fonts" zelm-check --move-to "$scratch/F"
expect "$scratch/Favorites $scratch/Fonts" zelm-check --jobs 4 "$scratch/F"
expect "" zelm-check --jobs ""
expect "--output" zelm-export --ou
expect "html markdown xbel" zelm-export --format ""
expect "xbel" zelm-export --format x
expect "utf-8" zelm-page --encoding u
expect "--archive-url --archived" zelm-check --arc
expect "" zelm-check --archive-url ""
expect "$scratch/Favorites $scratch/Fonts" zelm-export "$scratch/F"
expect "$scratch/Fav.html $scratch/Favorites $scratch/Fonts" zelm-export -o "$scratch/F"
expect "$scratch/Favorites $scratch/Fonts" zelm-export --quiet "$scratch/F"
expect "--help" zelm-refresh --he
expect "--help --version --watch" zelm-refresh -
expect "--watch" zelm-refresh --w
expect "--watch" zelm-page --wa
expect "$scratch/links.cache" zelm-refresh "$scratch/l"
expect "" zelm-refresh "$scratch/links.cache" "$scratch/l"
exit $((failures > 0))

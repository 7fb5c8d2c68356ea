#!/usr/bin/env bash
# The fish completion of the tools, as fish asks it (complete -C): each case is the line typed
# so far and the candidates wanted. Run by CTest with the built tools first on PATH; skipped
# (77) where fish is not installed.
set -uo pipefail
completion=$1
tools=$2
command -v fish >/dev/null || { echo "skipped: no fish here"; exit 77; }
export PATH="$tools:$PATH"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/completions" "$scratch/Favorites" "$scratch/Fonts"
touch "$scratch/Fav.html"
for tool in zelm-page zelm-import zelm-export zelm-check zelm-refresh; do
    cp "$completion" "$scratch/completions/$tool.fish"
done

failures=0
# expect "WANTED (sorted, one space apart)" TOOL LINE
expect() {
    local wanted=$1 tool=$2 line=$3 got
    got=$(fish --no-config -c "source $scratch/completions/$tool.fish; complete -C '$line'" 2>&1 |
        cut -f1 | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: $line -> [$got], wanted [$wanted]"
        failures=$((failures + 1))
    else
        echo "ok: $line"
    fi
}

expect "--folder" zelm-page "zelm-page --fo"
expect "--template --title" zelm-page "zelm-page --t"
expect "$scratch/Favorites/ $scratch/Fonts/" zelm-page "zelm-page --folder $scratch/F"
expect "$scratch/Fav.html $scratch/Favorites/ $scratch/Fonts/" zelm-page "zelm-page --template $scratch/F"
expect "" zelm-page "zelm-page --title "
expect "firefox firefox-backup" zelm-import "zelm-import fire"
expect "--cache" zelm-check "zelm-check --cac"
expect "--quiet" zelm-check "zelm-check --qu"
expect "$scratch/Favorites/ $scratch/Fonts/" zelm-check "zelm-check --move-to $scratch/F"
expect "$scratch/Favorites/ $scratch/Fonts/" zelm-check "zelm-check $scratch/F"
expect "" zelm-check "zelm-check --jobs "
expect "--output" zelm-export "zelm-export --ou"
expect "html markdown xbel" zelm-export "zelm-export --format "
expect "cp932 utf-8" zelm-page "zelm-page --encoding "
expect "--archive-url --archived" zelm-check "zelm-check --arc"
# Each value with its own words, not its option's cut where --help wraps it.
described() {
    local wanted=$1 line=$2 got
    got=$(fish --no-config -c "source $scratch/completions/${line%% *}.fish; complete -C '$line'" 2>&1 |
        sed '/^$/d' | sort)
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: $line -> [$got], wanted [$wanted]"
        failures=$((failures + 1))
    else
        echo "ok: $line, described"
    fi
}
described "$(printf '%s\t%s\n' html "the browsers' bookmark file, the default" markdown \
    "html (the browsers' bookmark file, the default), xbel (XBEL 1.0) or markdown." xbel \
    "XBEL 1.0")" "zelm-export --format "
described "$(printf '%s\t%s\n' cp932 "the default, the window's" utf-8 \
    "$(zelm-page --help | sed -n '/--encoding/,/^  -/p' | sed '$d' | sed 's/^ *//' | tr '\n' ' ' |
        sed 's/^--encoding <cp932|utf-8> *//; s/ $//')")" "zelm-page --encoding "
expect "--help" zelm-refresh "zelm-refresh --he"
expect "--watch" zelm-refresh "zelm-refresh --wa"
exit $((failures > 0))

#!/usr/bin/env bash
# The zsh completion of the tools, as zsh asks it: an interactive zsh on a pseudo-terminal is
# typed each line and a Tab, and every word its completion offers is caught on the way to
# compadd. Run by CTest with the built tools first on PATH; skipped (77) where zsh is not
# installed or no pseudo-terminal can be opened.
set -uo pipefail
completion=$1
tools=$2
command -v zsh >/dev/null || { echo "skipped: no zsh here"; exit 77; }
if ! why=$(zsh -f -c 'zmodload zsh/zpty && zpty probe true && zpty -d probe' 2>&1); then
    echo "skipped: no pseudo-terminal opens here (${why:-zpty failed})"
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/functions" "$scratch/Favorites" "$scratch/Fonts"
touch "$scratch/Fav.html"
cp "$completion" "$scratch/functions/_zelm"

# Prints, for each line given, the line, a tab, and the words offered, sorted, one space apart.
cat >"$scratch/ask.zsh" <<'ZSH'
zmodload zsh/zpty
local fdir=$1 tools=$2 out=$3 line junk i
shift 3
zpty z zsh -f -i
zpty -w z "PS1=''; PATH=${(q)tools}:\$PATH; fpath=(${(q)fdir} \$fpath); autoload -Uz compinit; compinit -u -D"
# Every word offered passes through compadd; calls that only ask (-O, -A, -D) are left alone.
zpty -w z 'compadd() { if (( ${@[(I)-[OAD]*]} )); then builtin compadd "$@"; return; fi; local -a hits; builtin compadd -O hits "$@"; print -rl -- $hits >> '${(q)out}'.part; builtin compadd "$@"; }'
zpty -w z '_ask() { zle complete-word; command mv '${(q)out}'.part '${(q)out}'; BUFFER=""; }; zle -N _ask; bindkey "^I" _ask'
for line in "$@"; do
    rm -f $out; : >$out.part
    zpty -w -n z "$line"$'\t'
    for i in {1..200}; do
        [[ -f $out ]] && break
        zpty -rt z junk 2>/dev/null
        sleep 0.05
    done
    print -r -- "$line"$'\t'"$(grep -v '^$' $out 2>/dev/null | sort -u | tr '\n' ' ' | sed 's/ $//')"
done
zpty -d z
ZSH

lines=()
wanted=()
# expect "WANTED (sorted, one space apart)" LINE
expect() {
    wanted+=("$1")
    lines+=("$2")
}

expect "--folder" "zelm-page --fo"
expect "--template --title" "zelm-page --t"
expect "Favorites Fonts" "zelm-page --folder $scratch/F"
expect "Fav.html Favorites Fonts" "zelm-page --template $scratch/F"
expect "cp932 utf-8" "zelm-page --encoding "
expect "firefox firefox-backup" "zelm-import fire"
expect "Favorites Fonts" "zelm-import $scratch/Fav.html $scratch/F"
expect "--cache" "zelm-check --cac"
expect "--quiet" "zelm-check --qu"
expect "--archive-url --archived" "zelm-check --arc"
expect "Favorites Fonts" "zelm-check --move-to $scratch/F"
expect "Favorites Fonts" "zelm-check $scratch/F"
expect "--output" "zelm-export --ou"
expect "html markdown xbel" "zelm-export --format "
expect "--help" "zelm-refresh --he"
expect "--watch" "zelm-refresh --wa"

failures=0
i=0
while IFS=$'\t' read -r line got; do
    if [[ $line != "${lines[i]}" || $got != "${wanted[i]}" ]]; then
        echo "FAIL: ${lines[i]} -> [$got], wanted [${wanted[i]}]"
        failures=$((failures + 1))
    else
        echo "ok: $line"
    fi
    i=$((i + 1))
done < <(zsh -f "$scratch/ask.zsh" "$scratch/functions" "$tools" "$scratch/offered" "${lines[@]}")
if ((i != ${#lines[@]})); then
    echo "FAIL: zsh answered $i of ${#lines[@]} lines"
    failures=$((failures + 1))
fi
exit $((failures > 0))

#!/usr/bin/env bash
# zelm-refresh against a table of configurations, with the built tools first on PATH and a web
# server of the test's own on 127.0.0.1. Run by CTest: refresh.sh SCRIPT TOOLS_DIR TEMPLATE.
set -uo pipefail
script=$1
tools=$2
template=$3
export PATH="$tools:$PATH"

scratch=$(mktemp -d)
server=
holder=
cleanup() {
    [[ -n $server ]] && kill "$server" 2>/dev/null
    [[ -n $holder ]] && kill "$holder" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# A server for the check: /ok.html is there, /gone.html is not.
mkdir -p "$scratch/site"
echo '<html></html>' >"$scratch/site/ok.html"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$scratch/site" \
    >"$scratch/server.log" 2>&1 &
server=$!
port=
for _ in $(seq 100); do
    port=$(sed -n 's/^Serving HTTP on .* port \([0-9]*\).*/\1/p' "$scratch/server.log")
    [[ -n $port ]] && break
    sleep 0.1
done
if [[ -z $port ]]; then
    echo "FAIL: the test's web server did not start"
    exit 1
fi
# A port that refuses: bound and held, never listened on, by a process of the test's own.
python3 -u -c 'import socket, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
time.sleep(3600)' >"$scratch/held.port" &
holder=$!
closed=
for _ in $(seq 100); do
    closed=$(cat "$scratch/held.port")
    [[ -n $closed ]] && break
    sleep 0.1
done
[[ -n $closed ]] || { echo "FAIL: no port could be held"; exit 1; }

shortcut() { printf '[InternetShortcut]\r\nURL=%s\r\n' "$2" >"$1"; }

failures=0
fail() {
    echo "FAIL: $case: $*"
    failures=$((failures + 1))
}

# Each case starts from a fresh home: a favourites folder with a live and a dead link.
fresh() {
    case=$1
    home="$scratch/home-$case"
    rm -rf "$home"
    mkdir -p "$home/Favorites/News" "$home/.config/zelm" "$home/public_html"
    shortcut "$home/Favorites/Live.url" "http://127.0.0.1:$port/ok.html"
    shortcut "$home/Favorites/News/Gone.url" "http://127.0.0.1:$port/gone.html"
    conf="$home/.config/zelm/refresh.conf"
}

refresh() {
    HOME=$home XDG_CONFIG_HOME=$home/.config bash "$script" "$@" >"$home/out" 2>"$home/err"
    status=$?
}

expect_status() {
    [[ $status == "$1" ]] || fail "status $status, wanted $1; said: $(cat "$home/err")"
}
expect_said() {
    grep -qF -- "$1" "$home/err" || fail "did not say [$1]; said: $(cat "$home/err")"
}
expect_no_page() {
    [[ ! -e $home/public_html/links.html ]] || fail "a page was written"
}
# The page is the one zelm-page itself makes of the folder as it is now.
expect_page() {
    local direct="$home/direct.html"
    zelm-page --folder "$home/Favorites" --template "$template" -o "$direct" "$@" 2>/dev/null
    cmp -s "$direct" "$home/public_html/links.html" || fail "the page differs from zelm-page's"
}

fresh check-and-move
cat >"$conf" <<EOF
# the nightly run
FOLDER=~/Favorites
TEMPLATE=$template
OUTPUT = ~/public_html/links.html
TITLE="リンク集 of mine"
MOVE_TO=~/Favorites-dead
CACHE=~/.cache/zelm/links.cache
EOF
refresh
expect_status 0
[[ -f $home/Favorites-dead/News/Gone.url && ! -e $home/Favorites/News/Gone.url ]] ||
    fail "the dead link was not moved"
[[ -f $home/Favorites/Live.url ]] || fail "the live link was moved"
grep -q "ok.html" "$home/public_html/links.html" || fail "the live link is not on the page"
grep -q "gone.html" "$home/public_html/links.html" && fail "the dead link is on the page"
expect_page --title "リンク集 of mine"
[[ -f $home/.cache/zelm/links.cache ]] || fail "no cache was kept"

fresh archived-copies
# The archive is a file of the test's server, whatever it is asked: its copy of every dead link
# is the live page.
printf '{"archived_snapshots": {"closest": {"available": true, "url": "%s", "status": "200"}}}' \
    "http://127.0.0.1:$port/ok.html" >"$scratch/site/available"
cat >"$conf" <<EOF
FOLDER=~/Favorites
TEMPLATE=$template
OUTPUT=~/public_html/links.html
MOVE_TO=~/Favorites-dead
ARCHIVE=fix
ARCHIVE_URL=http://127.0.0.1:$port/available
ENCODING=utf-8
EOF
refresh
expect_status 0
[[ -f $home/Favorites/News/Gone.url && ! -e $home/Favorites-dead ]] ||
    fail "a dead link with an archived copy was moved"
grep -q "ok.html" "$home/Favorites/News/Gone.url" || fail "the dead link was not pointed at its copy"
grep -q "charset=UTF-8" "$home/public_html/links.html" || fail "the page is not in UTF-8"
expect_page --encoding utf-8

fresh archive-without-check
printf 'FOLDER=~/Favorites\nTEMPLATE=%s\nOUTPUT=~/public_html/links.html\nCHECK=no\nARCHIVE=yes\n' \
    "$template" >"$conf"
refresh
expect_status 2
expect_said "ARCHIVE needs CHECK=yes"
expect_no_page

fresh archive-fix-without-check
printf 'FOLDER=~/Favorites\nTEMPLATE=%s\nOUTPUT=~/public_html/links.html\nCHECK=no\nARCHIVE=fix\n' \
    "$template" >"$conf"
refresh
expect_status 2
expect_said "ARCHIVE needs CHECK=yes"
expect_no_page
grep -q "gone" "$home/Favorites/News/Gone.url" || fail "a shortcut was rewritten without a check"

# The other spellings zelm-page takes, each the page of its encoding's own name.
for spelling in shift_jis:cp932:Shift_JIS SHIFT_JIS:cp932:Shift_JIS utf8:utf-8:UTF-8; do
    IFS=: read -r given name charset <<<"$spelling"
    fresh "encoding-$given"
    printf 'FOLDER=~/Favorites\nTEMPLATE=%s\nOUTPUT=~/public_html/links.html\nCHECK=no\nENCODING=%s\n' \
        "$template" "$given" >"$conf"
    refresh
    expect_status 0
    grep -q "charset=$charset" "$home/public_html/links.html" || fail "$given: no $charset page"
    expect_page --encoding "$name"
done

fresh unknown-encoding
printf 'FOLDER=~/Favorites\nTEMPLATE=%s\nOUTPUT=~/public_html/links.html\nENCODING=latin1\n' \
    "$template" >"$conf"
refresh
expect_status 2
expect_said "ENCODING must be cp932 or utf-8, not latin1"
expect_no_page
[[ -f $home/Favorites/News/Gone.url ]] || fail "a link moved before the page was refused"

fresh page-alone
printf 'FOLDER=%s\nTEMPLATE=%s\nOUTPUT=%s\nCHECK=no\nCOLORS=#FFFFFF,#000000,#0000FF,,#800080\r\n' \
    "$home/Favorites" "$template" "$home/public_html/links.html" >"$conf"
refresh
expect_status 0
[[ -f $home/Favorites/News/Gone.url ]] || fail "a link moved without a check"
expect_page --colors "#FFFFFF,#000000,#0000FF,,#800080"

fresh values-are-data
cat >"$conf" <<EOF
FOLDER=~/Favorites
TEMPLATE=$template
OUTPUT=~/public_html/links.html
CHECK=no
TITLE=\$(touch $scratch/ran) \`touch $scratch/ran\`; touch $scratch/ran
EOF
refresh
expect_status 0
[[ -e $scratch/ran ]] && fail "a value was run as a command"
expect_page --title "\$(touch $scratch/ran) \`touch $scratch/ran\`; touch $scratch/ran"

fresh no-configuration
refresh
expect_status 2
expect_said "no configuration"
expect_no_page

fresh unknown-key
printf 'FOLDERS=~/Favorites\nFOLDER=~/Favorites\nTEMPLATE=%s\nOUTPUT=~/public_html/links.html\n' \
    "$template" >"$conf"
refresh
expect_status 2
expect_said "refresh.conf:1: unknown key FOLDERS"
expect_said "nothing done"
expect_no_page

fresh not-a-setting
printf 'FOLDER ~/Favorites\nTEMPLATE=%s\nOUTPUT=~/public_html/links.html\n' "$template" >"$conf"
refresh
expect_status 2
expect_said "refresh.conf:1: not a KEY=value line"
expect_said "FOLDER is missing"
expect_no_page

fresh missing-folder
printf 'FOLDER=~/Favourites\nTEMPLATE=%s\nOUTPUT=~/public_html/links.html\n' "$template" >"$conf"
refresh
expect_status 2
expect_said "the folder $home/Favourites does not exist"
expect_no_page

fresh network-down
shortcut "$home/Favorites/Live.url" "http://127.0.0.1:$closed/ok.html"
shortcut "$home/Favorites/News/Gone.url" "http://127.0.0.1:$closed/gone.html"
printf 'FOLDER=~/Favorites\nTEMPLATE=%s\nOUTPUT=~/public_html/links.html\nMOVE_TO=~/dead\n' \
    "$template" >"$conf"
refresh
expect_status 2
expect_said "the check did not finish"
[[ -f $home/Favorites/News/Gone.url && ! -e $home/dead ]] || fail "a link moved without network"
expect_page

fresh single-quotes
printf "FOLDER='%s'\nTEMPLATE='%s'\nOUTPUT='%s'\nCHECK='no'\nTITLE='a \"quoted\" title'\n" \
    "$home/Favorites" "$template" "$home/public_html/links.html" >"$conf"
refresh
expect_status 0
expect_page --title 'a "quoted" title'

fresh too-large
printf 'FOLDER=~/Favorites\nTEMPLATE=%s\nOUTPUT=~/public_html/links.html\nCHECK=no\n' \
    "$template" >"$conf"
head -c 1100000 /dev/zero | tr '\0' '#' >>"$conf"
refresh
expect_status 2
expect_said "larger than 1 MiB: not read, nothing done"
expect_no_page

fresh named-config
printf 'FOLDER=%s\nTEMPLATE=%s\nOUTPUT=%s\nCHECK=no\n' "$home/Favorites" "$template" \
    "$home/public_html/links.html" >"$home/other.conf"
refresh "$home/other.conf"
expect_status 0
expect_page

fresh watch
printf 'FOLDER=~/Favorites\nTEMPLATE=%s\nOUTPUT=~/public_html/links.html\nMOVE_TO=~/dead\n' \
    "$template" >"$conf"
HOME=$home XDG_CONFIG_HOME=$home/.config bash "$script" --watch >"$home/out" 2>"$home/err" &
watcher=$!
# Within twenty seconds: the first page, then the page again with a shortcut added meanwhile.
for _ in $(seq 200); do
    [[ -f $home/public_html/links.html ]] && break
    sleep 0.1
done
shortcut "$home/Favorites/Added.url" "http://127.0.0.1:$port/added.html"
for _ in $(seq 200); do
    grep -q "added.html" "$home/public_html/links.html" 2>/dev/null && break
    sleep 0.1
done
kill -TERM "$watcher"
wait "$watcher"
status=$?
expect_status 0
grep -q "added.html" "$home/public_html/links.html" || fail "the page did not follow the change"
[[ -e $home/dead ]] && fail "--watch ran the check"
expect_said "zelm-page: watching 2 folders of $home/Favorites for changes"

if ((failures > 0)); then
    echo "$failures refresh case(s) failed"
    exit 1
fi
echo "refresh: every case passed"

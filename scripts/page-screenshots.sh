#!/usr/bin/env bash
# Writes docs/page-icons.png (Cards.html with the sites' icons) and docs/page-search.png
# (Search.html while a word is typed into its box) from a staged folder of shortcuts and icons
# drawn here, by zelm-page and a headless Chromium on the virtual display. Nothing of this
# machine's own favourites or cache is used. Installs any missing Debian package first.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

zelm_install_packages "${ZELM_BUILD_PACKAGES[@]}" chromium xvfb xauth python3
zelm_build
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

shortcut() {
    mkdir -p "$(dirname "$stage/Favorites/$1")"
    printf '[InternetShortcut]\r\nURL=%s\r\n' "$2" >"$stage/Favorites/$1"
}
shortcut "ニュース/国内/天気予報.url" "https://weather.example.jp/"
shortcut "ニュース/国内/交通情報.url" "https://traffic.example.jp/"
shortcut "ニュース/海外/World News.url" "https://world.example.com/"
shortcut "趣味/写真/カメラの話.url" "https://camera.example.org/"
shortcut "趣味/写真/Photo Forum.url" "https://photo.example.net/"
shortcut "趣味/料理/今日の献立.url" "https://recipe.example.jp/"
shortcut "道具/Debian.url" "https://www.debian.org/"
shortcut "道具/Qt Documentation.url" "https://doc.qt.io/"
shortcut "道具/辞書.url" "https://dictionary.example.jp/"

# Icons drawn here: a coloured disc with a light ring, one colour per site.
python3 - "$stage/icons" <<'PY'
import math, os, struct, sys, zlib
folder = sys.argv[1]
os.makedirs(folder)
sites = {"weather.example.jp": (52, 152, 219), "traffic.example.jp": (230, 126, 34),
         "world.example.com": (39, 174, 96), "camera.example.org": (142, 68, 173),
         "photo.example.net": (231, 76, 60), "recipe.example.jp": (241, 196, 15),
         "www.debian.org": (215, 10, 83), "doc.qt.io": (65, 205, 82),
         "dictionary.example.jp": (44, 62, 80)}
def png(size, rgb):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            r = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
            if r <= 0.55:
                row += bytes((255, 255, 255, 235))
            elif r <= 0.95:
                row += bytes(rgb + (255,))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
for host, rgb in sites.items():
    for size in (16, 32):
        with open(os.path.join(folder, "%s-%d.png" % (host, size)), "wb") as out:
            out.write(png(size, rgb))
PY

page() {
    "$ZELM_BUILD/cli/zelm-page" --folder "$stage/Favorites" --template "$ZELM_ROOT/Sample/$1" \
        --icons "$stage/icons" --colors '#FFFDF5,#333333,#1A5FB4,#E01B24,#813D9C' \
        --title "$2" -o "$stage/$3"
}
page Cards.html "リンク集" cards.html
page Search.html "リンク集" search.html
# The search page as a person leaves it after typing "写真" (the page is code page 932).
iconv -f UTF-8 -t CP932 >>"$stage/search.html" <<'JS'
<script>
window.addEventListener('load', function () {
  var box = document.getElementById('zelm-filter');
  box.value = '写真';
  box.dispatchEvent(new Event('input'));
  box.focus();
});
</script>
JS

shoot() {
    local root=()
    [ "$(id -u)" -eq 0 ] && root=(--no-sandbox)
    xvfb-run -a -s "-screen 0 1280x800x24" chromium "${root[@]}" --headless --disable-gpu \
        --hide-scrollbars --no-first-run --disable-background-networking --disable-sync \
        --user-data-dir="$stage/profile" --virtual-time-budget=3000 --window-size="$2" \
        --screenshot="$ZELM_ROOT/docs/$3" "file://$stage/$1" >/dev/null 2>&1
    echo "wrote docs/$3"
}
shoot cards.html 1000,420 page-icons.png
shoot search.html 760,300 page-search.png

#!/usr/bin/env bash
# Makes the Debian package and checks it as Debian would: lintian (no error, no warning), the
# desktop entry, the manual pages, and the files it installs. Run by scripts/test.sh.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

zelm_install_packages dpkg-dev file lintian desktop-file-utils groff-base man-db
deb=$("$ZELM_ROOT/scripts/package.sh" | tail -n 1)
release="$ZELM_ROOT/build/release"

desktop-file-validate "$ZELM_ROOT/app/zelm.desktop"

for page in "$release"/docs/man/*.1; do
    warnings=$( { groff -k -Tutf8 -ww -z -man "$page"; man --warnings -l "$page" >/dev/null; } 2>&1)
    if [ -n "$warnings" ]; then
        echo "manual page $(basename "$page"):" >&2
        echo "$warnings" >&2
        exit 1
    fi
done

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/zelm ./usr/bin/zelm-page ./usr/bin/zelm-import ./usr/bin/zelm-check \
    ./usr/lib/zelm/zelm ./usr/share/man/man1/zelm-check.1.gz \
    ./usr/lib/zelm/Sample/Cards.html ./usr/share/applications/zelm.desktop \
    ./usr/share/icons/hicolor/32x32/apps/zelm.png ./usr/share/icons/hicolor/48x48/apps/zelm.png \
    ./usr/share/man/man1/zelm.1.gz ./usr/share/man/man1/zelm-page.1.gz \
    ./usr/share/man/man1/zelm-import.1.gz ./usr/share/doc/zelm/copyright; do
    grep -q " $path\( \|$\)" <<<"$contents" || { echo "the package lacks $path" >&2; exit 1; }
done

lintian --fail-on error,warning "$deb" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1
echo "package checked: $deb"

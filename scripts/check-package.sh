#!/usr/bin/env bash
# Makes the Debian package and checks it as Debian would: lintian (no error, no warning), the
# desktop entry, the AppStream metadata, the systemd user units, the manual pages, and the
# files it installs. Run by scripts/test.sh after the build in $ZELM_BUILD.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

zelm_install_packages dpkg-dev file lintian desktop-file-utils groff-base man-db \
    appstream systemd
deb=$("$ZELM_ROOT/scripts/package.sh" | tail -n 1)

desktop-file-validate "$ZELM_ROOT/app/io.github.zelm.Zelm.desktop"

# The metadata and the units as the package holds them.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
appstreamcli validate --pedantic --no-net --explain \
    "$unpacked/usr/share/metainfo/io.github.zelm.Zelm.metainfo.xml"
# systemd looks for ExecStart= on this machine: the unpacked script stands in for the
# installed one.
units="$unpacked/units"
mkdir -p "$units"
for unit in zelm-refresh.service zelm-watch.service; do
    sed "s|^ExecStart=/usr/bin/|ExecStart=$unpacked/usr/bin/|" \
        "$unpacked/usr/lib/systemd/user/$unit" >"$units/$unit"
done
cp "$unpacked/usr/lib/systemd/user/zelm-refresh.timer" "$units/"
# As the user's manager loads them; it wants a runtime folder, which CI has none of.
mkdir -p "$unpacked/runtime"
verified=$(cd "$units" && XDG_RUNTIME_DIR="$unpacked/runtime" SYSTEMD_LOG_LEVEL=notice \
    systemd-analyze --user verify --man=no zelm-refresh.timer zelm-refresh.service \
        zelm-watch.service 2>&1) ||
    { echo "$verified" >&2; exit 1; }
if [ -n "$verified" ]; then
    echo "systemd-analyze verify: $verified" >&2
    exit 1
fi

for page in "$ZELM_BUILD"/docs/man/*.1; do
    warnings=$( { groff -k -Tutf8 -ww -z -man "$page"; man --warnings -l "$page" >/dev/null; } 2>&1)
    if [ -n "$warnings" ]; then
        echo "manual page $(basename "$page"):" >&2
        echo "$warnings" >&2
        exit 1
    fi
done

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/zelm ./usr/bin/zelm-page ./usr/bin/zelm-import ./usr/bin/zelm-export \
    ./usr/bin/zelm-check \
    ./usr/bin/zelm-refresh ./usr/lib/zelm/zelm ./usr/lib/zelm/Sample/Cards.html \
    ./usr/share/applications/io.github.zelm.Zelm.desktop \
    ./usr/share/metainfo/io.github.zelm.Zelm.metainfo.xml \
    ./usr/lib/systemd/user/zelm-refresh.service ./usr/lib/systemd/user/zelm-refresh.timer \
    ./usr/lib/systemd/user/zelm-watch.service \
    ./usr/share/bash-completion/completions/zelm-page \
    ./usr/share/bash-completion/completions/zelm-import \
    ./usr/share/bash-completion/completions/zelm-check \
    ./usr/share/bash-completion/completions/zelm-export \
    ./usr/share/bash-completion/completions/zelm-refresh \
    ./usr/share/fish/vendor_completions.d/zelm-page.fish \
    ./usr/share/fish/vendor_completions.d/zelm-refresh.fish \
    ./usr/share/zsh/vendor-completions/_zelm \
    ./usr/share/icons/hicolor/32x32/apps/zelm.png ./usr/share/icons/hicolor/48x48/apps/zelm.png \
    ./usr/share/man/man1/zelm.1.gz ./usr/share/man/man1/zelm-page.1.gz \
    ./usr/share/man/man1/zelm-import.1.gz ./usr/share/man/man1/zelm-check.1.gz \
    ./usr/share/man/man1/zelm-export.1.gz \
    ./usr/share/man/man1/zelm-refresh.1.gz ./usr/share/doc/zelm/copyright \
    ./usr/share/doc/zelm/changelog.gz; do
    grep -q " $path\( \|$\)" <<<"$contents" || { echo "the package lacks $path" >&2; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libsqlite3-0 liblz4-1 libjemalloc2 ca-certificates fonts-noto-cjk qt6-qpa-plugins \
    qt6-translations-l10n xdg-utils; do
    grep -q "\b$needed\b" <<<"$depends" || { echo "Depends lacks $needed: $depends" >&2; exit 1; }
done
# A GNOME desktop gets its own dialogs and theme, and Wayland its own windows, not XWayland's.
recommends=$(dpkg-deb -f "$deb" Recommends)
for wanted in qt6-gtk-platformtheme qt6-wayland; do
    grep -q "\b$wanted\b" <<<"$recommends" ||
        { echo "Recommends lacks $wanted: $recommends" >&2; exit 1; }
done

# The source package too, as a Debian builder sees it.
dsc=$(dirname "$deb")/debian-build/$(basename "$deb" | sed 's/_[^_]*\.deb$/.dsc/')
for checked in "$deb" "$dsc"; do
    lintian --fail-on error,warning "$checked" 2>&1 | grep -v "running with root privileges" || true
    lintian --fail-on error,warning "$checked" >/dev/null 2>&1
done
echo "package checked: $deb"

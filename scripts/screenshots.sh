#!/usr/bin/env bash
# Builds Zelm and writes screenshots of the splash and the three pages into docs/, on a
# virtual display, from a staged home: the tool runs in a root of its own (a mount namespace
# and chroot holding the system's own folders, an empty /tmp and a home of ゆうこ), so no list
# or dialog shows anything of this machine. Installs any missing Debian package first.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

zelm_install_packages "${ZELM_BUILD_PACKAGES[@]}" xvfb xauth util-linux coreutils
zelm_build
export ZELM_BUILD ZELM_ROOT
unshare --mount bash -euo pipefail -c '
    mount --make-rprivate /
    root=$(mktemp -d)
    mount -t tmpfs tmpfs "$root"
    for folder in bin sbin lib lib32 lib64 libx32 usr etc dev proc sys run var; do
        if [ -L "/$folder" ]; then
            cp -P "/$folder" "$root/$folder"
        elif [ -d "/$folder" ]; then
            mkdir "$root/$folder"
            mount --rbind "/$folder" "$root/$folder"
        fi
    done
    mkdir -p "$root/tmp/zelm/app" "$root/tmp/zelm/docs" "$root/home/ゆうこ"
    chmod 1777 "$root/tmp"
    cp -r "$ZELM_BUILD/app/." "$root/tmp/zelm/app/"
    cp "$ZELM_BUILD/tools/zelm_screenshots" "$root/tmp/zelm/"
    mount --bind "$ZELM_ROOT/docs" "$root/tmp/zelm/docs"
    chroot "$root" /usr/bin/env HOME="/home/ゆうこ" ZELM_SCREENSHOT_HOME="/home/ゆうこ" \
        LANG=C.UTF-8 /usr/bin/xvfb-run -a -s "-screen 0 1024x768x24" \
        /tmp/zelm/zelm_screenshots /tmp/zelm/app /tmp/zelm/docs
'

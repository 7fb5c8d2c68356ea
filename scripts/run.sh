#!/usr/bin/env bash
# Builds Zelm and starts it on the desktop. Installs any missing Debian package first.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

zelm_install_packages "${ZELM_BUILD_PACKAGES[@]}"
zelm_build -DBUILD_TESTING=OFF

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Zelm is built ($ZELM_BUILD/app/zelm), but no display is available to show its window." >&2
    echo "Start it from a desktop session, or under a virtual display: xvfb-run $0" >&2
    exit 1
fi
exec "$ZELM_BUILD/app/zelm" "$@"

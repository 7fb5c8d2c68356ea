#!/usr/bin/env bash
# Builds Zelm and starts it on the desktop. Installs any missing Debian package first.
set -euo pipefail
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    cat <<'USAGE'
Usage: scripts/run.sh
Installs the Debian packages Zelm needs, builds it into build/ and starts the window.

The same build holds three command-line tools:
  build/cli/zelm-page    builds a link page from a favourites folder and a template, as the
                         window does (zelm-page --help)
  build/cli/zelm-import  turns a browser's bookmarks into a folder of shortcuts
                         (zelm-import --help)
  build/cli/zelm-check   finds the dead links among the shortcuts of a folder
                         (zelm-check --help)
USAGE
    exit 0
fi
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

zelm_install_packages "${ZELM_BUILD_PACKAGES[@]}"
zelm_build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Zelm is built ($ZELM_BUILD/app/zelm), but no display is available to show its window." >&2
    echo "Start it from a desktop session, or under a virtual display: xvfb-run $0" >&2
    exit 1
fi
exec "$ZELM_BUILD/app/zelm" "$@"

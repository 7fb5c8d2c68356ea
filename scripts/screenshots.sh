#!/usr/bin/env bash
# Builds Zelm and writes screenshots of the splash and the three pages into docs/, on a
# virtual display. Installs any missing Debian package first.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

zelm_install_packages "${ZELM_BUILD_PACKAGES[@]}" xvfb xauth
zelm_build
xvfb-run -a -s "-screen 0 1024x768x24" \
    "$ZELM_BUILD/tools/zelm_screenshots" "$ZELM_BUILD/app" "$ZELM_ROOT/docs"

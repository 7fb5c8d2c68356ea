#!/usr/bin/env bash
# Builds Zelm and runs every test. Installs any missing Debian package first.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

zelm_install_packages "${ZELM_BUILD_PACKAGES[@]}" clang-format chromium

"$ZELM_ROOT/scripts/format.sh" --check
zelm_build -DBUILD_TESTING=ON
# The Debian package, its manual pages and desktop entry, checked before the tests run.
"$ZELM_ROOT/scripts/check-package.sh"
cd "$ZELM_BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)"

#!/usr/bin/env bash
# Builds Zelm and runs its benchmark; prints one table of figures. Options go to bench_zelm
# (--tools, --window, --import, --hostile, --deep, --trees for a part); bench_check runs only
# without them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/setup.sh"
zelm_install_packages "${ZELM_BUILD_PACKAGES[@]}"
zelm_build
"$ZELM_BUILD/bench/bench_zelm" "$@"
[ $# -gt 0 ] || "$ZELM_BUILD/bench/bench_check"

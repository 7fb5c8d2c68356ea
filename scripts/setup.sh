#!/usr/bin/env bash
# Installs the Debian packages Zelm needs to build and test, only those that are missing, and
# configures and builds the project in build/. Sourced by run.sh and test.sh.
set -euo pipefail

ZELM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZELM_BUILD=${ZELM_BUILD:-$ZELM_ROOT/build}

zelm_install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing Debian packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
}

ZELM_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev libgl-dev libsqlite3-dev liblz4-dev rapidjson-dev
    pkg-config libjemalloc-dev qt6-tools-dev qt6-l10n-tools
    fonts-noto-cjk xdg-utils qt6-translations-l10n)

zelm_build() {
    cmake -S "$ZELM_ROOT" -B "$ZELM_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$ZELM_BUILD" --parallel "$(nproc)"
}

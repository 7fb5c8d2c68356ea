#!/usr/bin/env bash
# Builds a release of Zelm and writes the Debian package build/zelm_<version>_<arch>.deb.
# Installs any missing Debian package first.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

zelm_install_packages "${ZELM_BUILD_PACKAGES[@]}" dpkg-dev file
release="$ZELM_ROOT/build/release"
# Debian's own hardening flags, all of them, as its packages are built.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S "$ZELM_ROOT" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$release" --parallel "$(nproc)"
(cd "$release" && cpack -G DEB -B "$release/package" >/dev/null)
deb=$(ls "$release"/package/zelm_*.deb)
cp "$deb" "$ZELM_ROOT/build/"
echo "$ZELM_ROOT/build/$(basename "$deb")"

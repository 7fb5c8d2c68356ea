#!/usr/bin/env bash
# Builds the Debian source package and the binary package from debian/, as a Debian builder
# would (dpkg-buildpackage), and writes build/zelm_<version>_<arch>.deb; the source package
# (.dsc) stays in build/debian-build/ for lintian. Installs any missing Debian
# package first. The sources are copied into build/debian-build/ so that nothing is written
# beside the project.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

zelm_install_packages "${ZELM_BUILD_PACKAGES[@]}" dpkg-dev debhelper file
version=$(dpkg-parsechangelog -l "$ZELM_ROOT/debian/changelog" -S Version)
work="$ZELM_ROOT/build/debian-build"
source_dir="$work/zelm-$version"
rm -rf "$work"
mkdir -p "$source_dir"
# The project's own files as they are now, tracked or new, without any build folder.
(cd "$ZELM_ROOT" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
        [[ -e $file || -L $file ]] && printf '%s\0' "$file"
    done | tar --null -T - -cf -) | tar -xf - -C "$source_dir"
(cd "$source_dir" && dpkg-buildpackage -us -uc --jobs="$(nproc)" >"$work/build.log" 2>&1) || {
    tail -n 40 "$work/build.log" >&2
    exit 1
}
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
deb="$work/zelm_${version}_${arch}.deb"
cp "$deb" "$ZELM_ROOT/build/"
echo "$ZELM_ROOT/build/$(basename "$deb")"

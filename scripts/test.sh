#!/usr/bin/env bash
# Builds Zelm and runs every test. Installs any missing Debian package first. Under CI
# (CI=true) warnings are errors, and the whole suite runs a second time on a build with the
# address and undefined-behaviour sanitizers, and, when run as root, a third time as an ordinary
# user in ja_JP.UTF-8 (scripts/user-pass.sh); ZELM_SANITIZE=1 and ZELM_USER_PASS=1 ask for
# those runs elsewhere.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# bindfs and fuse3: a FUSE home, as NFS refuses the same calls, for the tests of safe writes;
# Xvfb, xprop and xdotool: the window on a real X display, for its class; D-Bus, AT-SPI and
# pyatspi: the window as a screen reader hears it; fish and zsh, for their completions; pandoc,
# Python-Markdown and markdown-it, to read the Markdown export back.
zelm_install_packages "${ZELM_BUILD_PACKAGES[@]}" clang-format chromium python3 bindfs fuse3 \
    xvfb xauth x11-utils xdotool qt6-qpa-plugins dbus-daemon at-spi2-core libglib2.0-bin \
    python3-pyatspi fish zsh pandoc python3-markdown python3-markdown-it

ci=false
[ "${CI:-}" = true ] && ci=true

"$ZELM_ROOT/scripts/format.sh" --check
"$ZELM_ROOT/scripts/check-layout.sh"
$ci && "$ZELM_ROOT/scripts/check-history.sh"
if $ci; then
    zelm_build -DBUILD_TESTING=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
else
    zelm_build -DBUILD_TESTING=ON
fi
# The Debian package, its manual pages and desktop entry, checked before the tests run.
"$ZELM_ROOT/scripts/check-package.sh"
(cd "$ZELM_BUILD" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)")

if $ci || [ "${ZELM_SANITIZE:-}" = 1 ]; then
    # Memory errors and undefined behaviour end a test at once; Qt's own allocations that
    # live until exit are no finding, so leak checking stays off.
    sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    # Q_ASSERT too, which release builds leave out: a failed result's value, say.
    sanitize="$sanitize -DQT_FORCE_ASSERTS"
    ZELM_BUILD="$ZELM_ROOT/build-asan" zelm_build -DBUILD_TESTING=ON \
        "-DCMAKE_CXX_FLAGS=$sanitize -Wno-maybe-uninitialized" \
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" -DZELM_JEMALLOC=OFF
    cd "$ZELM_ROOT/build-asan"
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)"
fi

if [ "$(id -u)" -eq 0 ] && { $ci || [ "${ZELM_USER_PASS:-}" = 1 ]; }; then
    "$ZELM_ROOT/scripts/user-pass.sh"
fi

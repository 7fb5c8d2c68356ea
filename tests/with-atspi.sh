#!/usr/bin/env bash
# Runs a command as on a desktop where a screen reader listens: a virtual X display, a session
# bus, the AT-SPI bus up and Qt's bridge to it on. Run by CTest as with-atspi.sh COMMAND...;
# skipped (77) where this machine lacks Xvfb, D-Bus or AT-SPI.
set -uo pipefail
for tool in xvfb-run dbus-run-session gdbus; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool here"; exit 77; }
done
[[ -x /usr/libexec/at-spi-bus-launcher ]] || { echo "skipped: no AT-SPI bus (at-spi2-core)"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME=$home XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -c '
    if ! gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress >/dev/null; then
        echo "skipped: the AT-SPI bus does not start here"
        exit 77
    fi
    "$@"' with-atspi "$@" 2> >(grep -v "Failed to set fd limit" >&2)

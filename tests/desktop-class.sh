#!/usr/bin/env bash
# On a virtual X display: the main window's class is the one the desktop file's StartupWMClass
# names, so that the dock shows the window under its menu entry. Run by CTest as
# desktop-class.sh ZELM DESKTOP_FILE; skipped (77) where this machine has no Xvfb.
set -uo pipefail
zelm=$1
desktop=$2
for tool in xvfb-run xprop xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool here"; exit 77; }
done
unset QT_QPA_PLATFORM
wanted=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[[ -n $wanted ]] || { echo "FAIL: $desktop names no StartupWMClass"; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
said=$(HOME=$home XDG_RUNTIME_DIR=$home xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" 2>/dev/null &
    pid=$!
    for _ in $(seq 150); do
        window=$(xdotool search --onlyvisible --name "^Zelm\$" 2>/dev/null | tail -n 1)
        [[ -n $window ]] && break
        sleep 0.2
    done
    [[ -n $window ]] && xprop -id "$window" WM_CLASS
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    true' desktop-class "$zelm")
# WM_CLASS(STRING) = "instance", "class"
class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' <<<"$said")
if [[ $class != "$wanted" ]]; then
    echo "FAIL: the window's class is [$class] ($said), the desktop file says [$wanted]"
    exit 1
fi
echo "desktop-class: the window's class is $class, as the desktop file says"

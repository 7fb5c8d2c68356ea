#!/usr/bin/env bash
# Builds Zelm and runs every test again as an ordinary user in ja_JP.UTF-8, as Zelm's users
# run it: root may read every file and link a file without a name by its descriptor on any
# kernel, so what differs for a user shows only here. Run as root (test.sh does under CI); makes
# the user and the locale where they are missing, and builds a copy of the tree that the user
# owns, removed again at the end.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

user=zelm-tester
locale=ja_JP.UTF-8

if [ "$(id -u)" -ne 0 ]; then
    echo "user-pass.sh: run as root, which makes the user $user" >&2
    exit 2
fi

zelm_install_packages locales
if ! locale -a | grep -qix 'ja_JP.utf8'; then
    if grep -q '^# *ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    else
        echo 'ja_JP.UTF-8 UTF-8' >>/etc/locale.gen
    fi
    locale-gen
fi
id -u "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)

work=$(mktemp -d /var/tmp/zelm-user-pass.XXXXXX)
trap 'rm -rf "$work"' EXIT
tar -C "$ZELM_ROOT" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . |
    tar -C "$work" -xf -
chown -R "$user:" "$work"

echo "Running every test as $user in $locale"
runuser -u "$user" -- env -i PATH="$PATH" HOME="$home" USER="$user" LOGNAME="$user" \
    LANG="$locale" LC_ALL="$locale" CI="${CI:-}" bash -c '
        set -euo pipefail
        cd "$1"
        source scripts/setup.sh
        if [ "${CI:-}" = true ]; then
            zelm_build -DBUILD_TESTING=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
                -DZELM_TEST_LOCALE="$LC_ALL"
        else
            zelm_build -DBUILD_TESTING=ON -DZELM_TEST_LOCALE="$LC_ALL"
        fi
        cd "$ZELM_BUILD"
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)"
    ' user-pass "$work"

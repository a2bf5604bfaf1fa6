#!/bin/sh
# Runs a command on a private session bus with a fresh, unlocked keyring in
# a temporary home, so that keyring tests never touch the user's own. The
# tests inside skip, saying why, when no daemon could be started here. With
# --bare first the bus has no keyring on it, for tests that play one.
set -u

if [ "${1-}" != --inside ]; then
    mode=keyring
    if [ "${1-}" = --bare ]; then
        mode=bare
        shift
    fi
    home=$(mktemp -d) || exit 1
    trap 'rm -rf "$home"' EXIT
    mkdir -p "$home/run" "$home/data" "$home/config" "$home/cache"
    chmod 700 "$home/run"
    if ! command -v dbus-run-session >/dev/null || { [ $mode = keyring ] && ! command -v gnome-keyring-daemon >/dev/null; }; then
        echo "keyringsession: dbus-run-session or gnome-keyring-daemon missing; the keyring tests skip"
        "$@"
        exit $?
    fi
    HOME=$home XDG_RUNTIME_DIR=$home/run XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
        XDG_CACHE_HOME=$home/cache dbus-run-session -- "$0" --inside "$mode" "$@"
    exit $?
fi
mode=$2
shift 2
if [ "$mode" = bare ]; then
    export WINMORLO_BARE_SESSION=1
    exec "$@"
fi

# Only the store of secrets; the password on stdin unlocks the new keyring.
printf 'keyring-test\n' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
trap 'kill "$daemon" 2>/dev/null; wait "$daemon" 2>/dev/null' EXIT
owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
tries=0
until owned; do
    tries=$((tries + 1))
    if [ $tries -gt 50 ] || ! kill -0 "$daemon" 2>/dev/null; then
        echo "keyringsession: the keyring daemon did not start; the keyring tests skip"
        break
    fi
    sleep 0.1
done
owned && export WINMORLO_KEYRING_SESSION=1
"$@"

#!/bin/sh
# Runs the given command on a private session bus with a fresh, unlocked gnome-keyring whose
# home is a temporary folder, then removes the folder:
#   dbus-run-session -- sh with_keyring.sh <command...>
set -eu
keyring_home=$(mktemp -d)
trap 'kill "${GNOME_KEYRING_PID:-}" 2>/dev/null || true; rm -rf "$keyring_home"' EXIT
export HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/data" XDG_RUNTIME_DIR="$keyring_home/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf 'test-password' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
QUARNEL_TEST_DBUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" "$@"

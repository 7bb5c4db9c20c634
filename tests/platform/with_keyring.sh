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
# The daemon takes its bus name after it has forked: until then a first call would have the bus
# start a second, locked daemon. Wait until the name has its owner.
tries=0
until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true; do
  tries=$((tries + 1))
  if [ "$tries" -gt 600 ]; then echo "gnome-keyring never took org.freedesktop.secrets" >&2; exit 1; fi
  sleep 0.05
done
QUARNEL_TEST_DBUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" "$@"

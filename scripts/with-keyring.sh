#!/usr/bin/env bash
# Starts an unlocked gnome-keyring (Secret Service) inside the current D-Bus
# session, with its files in a throw-away folder, then runs the command.
set -euo pipefail
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
export XDG_DATA_HOME="$keyring_home/data"
mkdir -p "$XDG_DATA_HOME"
eval "$(printf 'velmora-test\n' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
"$@"

#!/usr/bin/env bash
# Starts an unlocked gnome-keyring (Secret Service) inside the current D-Bus
# session, with its files in a throw-away folder, then runs the command.
set -euo pipefail
keyring_home=$(mktemp -d)
# A desktop portal that an application under test started keeps its document
# store mounted in the runtime folder until the session ends: let go of it first.
trap 'fusermount -uz "$keyring_home/run/doc" 2>/dev/null || true; rm -rf "$keyring_home"' EXIT
export XDG_DATA_HOME="$keyring_home/data"
mkdir -p "$XDG_DATA_HOME"
if [[ -z "${XDG_RUNTIME_DIR:-}" || ! -d "${XDG_RUNTIME_DIR}" ]]; then
  export XDG_RUNTIME_DIR="$keyring_home/run"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi
# Services the bus starts from now on (the accessibility bus among them) put
# their sockets in this session's runtime folder, not in one shared by every
# session of the user, and keep desktop settings in memory: a test that switches
# the accessibility bus on must not switch it on for the user's own desktop.
export GSETTINGS_BACKEND=memory
dbus-update-activation-environment XDG_RUNTIME_DIR GSETTINGS_BACKEND 2>/dev/null || true
eval "$(printf 'velmora-test\n' | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
export GNOME_KEYRING_CONTROL
"$@"

#!/usr/bin/env bash
# Runs every test of a build folder: plain tests directly, tests labelled
# "desktop" inside a virtual X server and a private D-Bus session (one that
# starts only the services they use, see private-bus.sh) with an unlocked
# keyring of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=$(nproc)

status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" -LE desktop -j "$jobs" --output-on-failure || status=$?
xvfb-run -a -s "-screen 0 1920x1080x24" ./scripts/private-bus.sh ./scripts/with-keyring.sh \
  ctest --test-dir "$build" -L desktop --output-on-failure || status=$?
exit $status

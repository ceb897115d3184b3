#!/usr/bin/env bash
# Installs everything Velmora's build, the application and its tests need on
# Debian 12: the Debian packages (skipping those already installed), then the
# pinned npm packages of package-lock.json. Safe to run again; on a ready
# machine it only checks and returns.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config git
  # application
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-svg-dev qt6-multimedia-dev
  qt6-speech-dev qt6-positioning-dev qt6-declarative-dev libqt6sql6-sqlite
  # the interface's catalogues: Qt's translation tools (lupdate, lrelease) and their CMake functions
  qt6-l10n-tools qt6-tools-dev
  # the system voice for reading aloud (Qt TextToSpeech's Flite engine)
  qt6-speech-flite-plugin
  # user interface: Qt Quick modules, the QML compiler, fonts (Noto covers CJK and emoji)
  qt6-declarative-dev-tools qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtquick-shapes qml6-module-qtqml qml6-module-qtqml-models
  qml6-module-qtqml-workerscript qml6-module-qt5compat-graphicaleffects qml6-module-qt-labs-qmlmodels
  fonts-noto-core fonts-noto-mono fonts-noto-cjk fonts-noto-color-emoji
  qcoro-qt6-dev libcurl4-openssl-dev nlohmann-json3-dev qtkeychain-qt6-dev libgcrypt20-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libecal2.0-dev libedataserver1.2-dev
  libxcb1-dev libxcb-keysyms1-dev libicu-dev libsqlite3-dev
  # acting in other applications: passive key listener, synthesized keys
  libxcb-xinput-dev libxcb-xtest0-dev libxkbcommon-dev
  # benchmarks: the frames an application paints, seen from outside
  libxcb-damage0-dev
  evolution-data-server libqt6positioning6-plugins
  # local models: llama.cpp is built from source (scripts/build-llama.sh); its
  # Python package writes the test models
  python3-numpy python3-yaml
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth dbus dbus-x11 gnome-keyring
  # the keyring tests' stand-in for the unlock prompt's dialog (gcr's secret exchange)
  gir1.2-gcr-3
  libglib2.0-bin sqlite3 nodejs npm clang libclang-rt-14-dev librsvg2-bin xdotool
  # speech for the media clients' tests, and the sound server (a null sink and
  # a pipe source fed with espeak-ng speech) of the speech tests
  espeak-ng pulseaudio pulseaudio-utils lame
  # the accessibility bus, the GTK target program and the clipboard peer of the
  # desktop integration tests
  at-spi2-core python3-gi gir1.2-gtk-3.0 xclip
  # the Wayland desktops of the Wayland tests: KDE's compositor, its global
  # shortcuts and portal, the Wayland platforms of Qt 6 and Qt 5 for the
  # clients, the key-press helper's protocol (KWin's fake input), and a reader
  # of the clipboard from outside (wl-paste, through the compositor's data control)
  kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde qt6-wayland qtwayland5 wl-clipboard
  # the controls the KDE portal's dialogs are built of (the tests give them a frame)
  qml-module-org-kde-kirigami2
  libwayland-dev libwayland-bin plasma-wayland-protocols
  # real applications the text of dictation and inline answers must land in:
  # two browsers, editors of two toolkits (GTK 3, Qt 5), LibreOffice Writer,
  # Kate, and terminals off the accessibility bus and on it (xterm, VTE)
  firefox-esr chromium mousepad featherpad x11-utils
  libreoffice-writer libreoffice-gtk3 kate xterm xfce4-terminal
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # npm may come with a newer Node.js than Debian's; accept any working one.
    if [[ "$p" == nodejs || "$p" == npm ]] && command -v "${p/nodejs/node}" >/dev/null 2>&1; then
      continue
    fi
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=()
  if [[ $(id -u) -ne 0 ]]; then SUDO=(sudo); fi
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages: only when the lock file changed since the last install.
stamp=node_modules/.velmora-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$want" ]]; then
  echo "setup: installing npm packages"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" > "$stamp"
fi

# llama.cpp for the local models: built once per pinned version into a cache
# folder shared by every checkout (see scripts/build-llama.sh).
./scripts/build-llama.sh

# whisper.cpp for the on-device speech recognizer, the same way (see
# scripts/build-whisper.sh).
./scripts/build-whisper.sh

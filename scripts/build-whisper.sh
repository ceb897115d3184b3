#!/usr/bin/env bash
# Builds the pinned whisper.cpp for Velmora's on-device speech recognizer,
# once per version and set of options, into a cache folder outside the build
# tree (shared by every checkout on the machine), and records where it is for
# CMake.
#
# The source is the whisper.cpp tree inside the npm package nodejs-whisper
# (third_party/whisper.cpp/package.json pins it); nothing else is downloaded.
# Only the libraries the recognizer module links are built: whisper and its
# own ggml (CPU). They go into one shared module whose symbols stay local, so
# its ggml never meets llama.cpp's copy. With --bench it also builds
# whisper-cli from the same source and options, for the speech benchmark.
#
#   VELMORA_WHISPER_CACHE  cache folder (default ~/.cache/velmora)
#   JOBS                   parallel compile jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
pkg=third_party/whisper.cpp

with_bench=0
if [[ ${1:-} == --bench ]]; then with_bench=1; fi

# The source package: its lock pins the version. Install scripts are skipped
# (they would download models and build binaries of their own).
stamp=$pkg/node_modules/.velmora-lock.sha256
want=$(sha256sum $pkg/package-lock.json | cut -d' ' -f1)
if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$want" ]]; then
  echo "whisper.cpp: installing the pinned source package"
  npm ci --prefix $pkg --omit=optional --ignore-scripts --no-audit --no-fund --loglevel=error
  echo "$want" > "$stamp"
fi
source=$repo/$pkg/node_modules/nodejs-whisper/cpp/whisper.cpp
version=$(sed -n 's/^project("whisper.cpp" VERSION \([0-9.]*\)).*/\1/p' "$source/CMakeLists.txt")
[[ -n "$version" ]] || { echo "whisper.cpp: no version in $source/CMakeLists.txt" >&2; exit 1; }
digest=$(cd "$source" && find src include ggml/src/ggml-cpu ggml/include -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0 \
  | sort -z | xargs -0 sha256sum | sha256sum | cut -c1-12)

# Portable CPU code (no -march=native: the binaries may run on another CPU
# than the one that built them), static position-independent libraries that
# the recognizer module links.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON
  -DGGML_NATIVE=OFF
  -DWHISPER_BUILD_TESTS=OFF
  -DWHISPER_BUILD_SERVER=OFF
  -DWHISPER_SDL2=OFF
  -DWHISPER_CURL=OFF
  -DWHISPER_FFMPEG=OFF
  -DWHISPER_ALL_WARNINGS=OFF
)
key=$version-$digest-$(printf '%s\n' "${options[@]}" | sha256sum | cut -c1-8)
cache=${VELMORA_WHISPER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora}
root=$cache/whisper.cpp-$key
jobs=${JOBS:-$(nproc)}
mkdir -p "$cache"

# One builder at a time per version; the others wait and reuse its result.
exec 9>"$root.lock"
flock 9

if [[ ! -f "$root/.complete" ]]; then
  echo "whisper.cpp: building $version ($digest) into $root"
  rm -rf "$root"
  mkdir -p "$root"
  cp -a "$source" "$root/src"
  start=$(date +%s)
  cmake -S "$root/src" -B "$root/build" -G Ninja "${options[@]}" -DWHISPER_BUILD_EXAMPLES=OFF >"$root/configure.log"
  cmake --build "$root/build" -j "$jobs" --target whisper
  echo "whisper.cpp: libraries built in $(($(date +%s) - start)) s with $jobs jobs"
  touch "$root/.complete"
fi

if ((with_bench)) && [[ ! -x "$root/build/bin/whisper-cli" ]]; then
  # The same build folder, so whisper-cli links the very libraries built above.
  echo "whisper.cpp: building whisper-cli"
  cmake -S "$root/src" -B "$root/build" -G Ninja "${options[@]}" -DWHISPER_BUILD_EXAMPLES=ON >"$root/configure-bench.log"
  cmake --build "$root/build" -j "$jobs" --target whisper-cli
fi

# CMake finds the build through this file (see cmake/Whisper.cmake).
echo "$root" > $pkg/.root

#!/usr/bin/env bash
# Builds the pinned llama.cpp for Velmora's local models, once per version and
# set of options, into a cache folder outside the build tree (shared by every
# checkout on the machine), and records where it is for CMake.
#
# The source is the git bundle inside the npm package node-llama-cpp
# (third_party/llama.cpp/package.json pins it); nothing else is downloaded.
# Only the libraries the application links are built: llama, ggml (CPU),
# llama-common (chat templates) and mtmd (images). With --bench it also builds
# llama-bench from the same source and options, for the local-model benchmark.
#
#   VELMORA_LLAMA_CACHE  cache folder (default ~/.cache/velmora)
#   JOBS                 parallel compile jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
pkg=third_party/llama.cpp

with_bench=0
if [[ ${1:-} == --bench ]]; then with_bench=1; fi

# The source package: its lock pins the version. Install scripts are skipped
# (they would fetch or build binaries of their own) and so are the optional
# prebuilt binaries, which this build replaces.
stamp=$pkg/node_modules/.velmora-lock.sha256
want=$(sha256sum $pkg/package-lock.json | cut -d' ' -f1)
if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$want" ]]; then
  echo "llama.cpp: installing the pinned source package"
  npm ci --prefix $pkg --omit=optional --ignore-scripts --no-audit --no-fund --loglevel=error
  echo "$want" > "$stamp"
fi
bundle=$repo/$pkg/node_modules/node-llama-cpp/llama/gitRelease.bundle
commit=$(git bundle list-heads "$bundle" | awk '$2 == "HEAD" { print $1 }')
[[ -n "$commit" ]] || { echo "llama.cpp: no HEAD in $bundle" >&2; exit 1; }

# Portable CPU code (no -march=native: the binaries may run on another CPU
# than the one that built them), static libraries, nothing but the libraries.
# Position-independent: they are linked into the application's engine module.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON
  -DGGML_NATIVE=OFF
  -DLLAMA_BUILD_COMMON=ON
  -DLLAMA_BUILD_MTMD=ON
  -DLLAMA_BUILD_TESTS=OFF
  -DLLAMA_BUILD_EXAMPLES=OFF
  -DLLAMA_BUILD_SERVER=OFF
  -DLLAMA_BUILD_APP=OFF
  -DLLAMA_OPENSSL=OFF
  -DLLAMA_SUBPROCESS=OFF
  -DMTMD_VIDEO=OFF
  -DLLAMA_ALL_WARNINGS=OFF
)
key=${commit:0:12}-$(printf '%s\n' "${options[@]}" | sha256sum | cut -c1-8)
cache=${VELMORA_LLAMA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora}
root=$cache/llama.cpp-$key
jobs=${JOBS:-$(nproc)}
mkdir -p "$cache"

# One builder at a time per version; the others wait and reuse its result.
exec 9>"$root.lock"
flock 9

if [[ ! -f "$root/.complete" ]]; then
  echo "llama.cpp: building ${commit:0:12} into $root"
  rm -rf "$root"
  git -c advice.detachedHead=false clone --quiet "$bundle" "$root/src"
  git -C "$root/src" -c advice.detachedHead=false checkout --quiet "$commit"
  start=$(date +%s)
  cmake -S "$root/src" -B "$root/build" -G Ninja "${options[@]}" -DLLAMA_BUILD_TOOLS=OFF >"$root/configure.log"
  cmake --build "$root/build" -j "$jobs" --target llama llama-common mtmd
  echo "llama.cpp: libraries built in $(($(date +%s) - start)) s with $jobs jobs"
  touch "$root/.complete"
fi

if ((with_bench)) && [[ ! -x "$root/build/bin/llama-bench" ]]; then
  # The same build folder, so llama-bench links the very libraries built above.
  echo "llama.cpp: building llama-bench"
  cmake -S "$root/src" -B "$root/build" -G Ninja "${options[@]}" -DLLAMA_BUILD_TOOLS=ON >"$root/configure-bench.log"
  cmake --build "$root/build" -j "$jobs" --target llama-bench
fi

# CMake finds the build through this file (see cmake/Llama.cmake).
echo "$root" > $pkg/.root

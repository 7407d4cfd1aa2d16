#!/usr/bin/env bash
# Cross-builds the Windows x64 VST3 (Vantorel.vst3 with Contents/x86_64-win/Vantorel.vst3 inside)
# and the Windows host test program with Debian's MinGW-w64, after installing what that needs.
# The third-party libraries are built once into the build folder and reused while their recipe holds.
#   VANTOREL_WINDOWS_BUILD_DIR  build folder (default: build-windows beside the sources)
#   VANTOREL_JOBS               parallel jobs (default: all cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VANTOREL_WINDOWS_BUILD_DIR:-$root/build-windows}"
jobs="${VANTOREL_JOBS:-$(nproc)}"
start=$(date +%s)

packages=(mingw-w64 gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev wine wine64 xvfb xauth dpkg-dev cmake ninja-build googletest ccache)
source "$(dirname "${BASH_SOURCE[0]}")/apt-packages.sh"
install_missing_packages "${packages[@]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# apt-get source needs a deb-src entry; add one for this release's main archive if there is none.
if ! apt-get source --print-uris -qq libogg >/dev/null 2>&1; then
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME}")
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: ${codename} ${codename}-updates" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/vantorel-deb-src.sources >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
fi

mkdir -p "$build"
bash "$root/scripts/windows-thirdparty.sh" "$build/thirdparty" "$jobs"

cmake -S "$root" -B "$build/vantorel" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DVANTOREL_WINDOWS_PREFIX="$build/thirdparty/prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCHMARKS=OFF -DVANTOREL_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build/vantorel" -j"$jobs"

bundle="$build/vantorel/plugin/Vantorel_artefacts/Release/VST3/Vantorel.vst3"
module="$bundle/Contents/x86_64-win/Vantorel.vst3"
echo "Built the Windows VST3: $bundle ($(du -k "$module" | cut -f1) KiB module) in $(( $(date +%s) - start )) s"
echo "Install it by copying the Vantorel.vst3 folder to C:\\Program Files\\Common Files\\VST3 on Windows."

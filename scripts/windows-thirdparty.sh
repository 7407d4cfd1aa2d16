#!/usr/bin/env bash
# Builds the codec, image and FFT libraries that JUCE links on Windows as static MinGW libraries, from
# Debian's own source packages (apt-get source: a deb-src entry must exist), into a prefix. Debian
# ships no MinGW builds of them; zlib comes from libz-mingw-w64-dev. A stamp names the recipe, so a
# second run with the same recipe is a no-op.
#   windows-thirdparty.sh <work folder> <jobs>   (the prefix is <work folder>/prefix)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=${2:-2}
prefix="$work/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
packages=(libogg libvorbis flac libjpeg-turbo libpng1.6 fftw3)

recipe=$(cat "$0" "$toolchain" | sha256sum | cut -c1-16)
stamp="$prefix/.recipe"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
  echo "Windows libraries are up to date in $prefix"
  exit 0
fi
rm -rf "$work/src" "$work/build" "$prefix"
mkdir -p "$work/src" "$work/build" "$prefix"

(cd "$work/src" && apt-get source -qq "${packages[@]}" >"$work/apt-source.log" 2>&1) || {
  cat "$work/apt-source.log"; exit 1; }

source_dir() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -n 1; }

# cmake_library <source package> [cmake options...]: configure, build and install one library.
cmake_library() {
  local name=$1; shift
  local src; src=$(source_dir "$name")
  local log="$work/build/$name.log"
  echo "Building $name for Windows ($(basename "$src"))"
  if ! { cmake -S "$src" -B "$work/build/$name" -G Ninja \
           -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVANTOREL_WINDOWS_PREFIX="$prefix" \
           -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
           -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" \
         && cmake --build "$work/build/$name" -j"$jobs" \
         && cmake --install "$work/build/$name"; } >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "Building $name for Windows failed; the whole log is $log" >&2
    exit 1
  fi
}

mingw=/usr/x86_64-w64-mingw32
zlib=(-DZLIB_INCLUDE_DIR="$mingw/include" -DZLIB_LIBRARY="$mingw/lib/libz.a")

cmake_library libogg -DINSTALL_DOCS=OFF -DINSTALL_PKG_CONFIG_MODULE=OFF -DBUILD_TESTING=OFF
cmake_library libvorbis -DINSTALL_PKG_CONFIG_MODULE=OFF -DBUILD_TESTING=OFF
cmake_library flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
  -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DINSTALL_PKGCONFIG_MODULES=OFF -DWITH_OGG=OFF \
  -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
cmake_library libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
  -DCMAKE_INSTALL_DOCDIR="$work/build/unused-doc" -DCMAKE_INSTALL_MANDIR="$work/build/unused-man"
cmake_library libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF "${zlib[@]}"
# Single precision only, as juce::dsp::FFT uses it. SSE2 is the x86-64 baseline; FFTW's CMake build
# would compile the whole library for AVX, so AVX stays off. No memalign in MinGW: FFTW aligns itself.
cmake_library fftw3 -DENABLE_FLOAT=ON -DENABLE_SSE2=ON -DBUILD_TESTS=OFF -DDISABLE_FORTRAN=ON \
  -DCMAKE_C_FLAGS="-DWITH_OUR_MALLOC"

# JUCE includes libjpeg with JPEG_INTERNALS, which wants the private header too.
cp "$(source_dir libjpeg-turbo)/jpegint.h" "$prefix/include/"
# JUCE includes jpeglib.h inside its own namespace after <windows.h>, and names that namespace's
# "boolean": keep the typedef in C++ even when rpcndr.h already made one (a repeated typedef of
# the same type is legal C++).
sed -i 's|^#ifndef __RPCNDR_H__ .*|#if !defined(__RPCNDR_H__) \|\| defined(__cplusplus)|' "$prefix/include/jconfig.h"
grep -q 'defined(__cplusplus)' "$prefix/include/jconfig.h"

echo "$recipe" > "$stamp"
echo "Windows libraries built into $prefix"

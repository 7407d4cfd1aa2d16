#!/usr/bin/env bash
# Installs the Debian packages needed to build and test Vantorel. Run as root or with sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  juce-modules-source juce-tools lv2-dev
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev
  libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev libgtk-3-dev
  libflac-dev libvorbis-dev libogg-dev libjpeg-dev libpng-dev zlib1g-dev
  libfftw3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ccache xvfb xauth sox lame flac vorbis-tools fonts-dejavu-core
  clang libclang-rt-14-dev
  ardour xdotool imagemagick jackd2
)

source "$(dirname "${BASH_SOURCE[0]}")/apt-packages.sh"
install_missing_packages "${packages[@]}"

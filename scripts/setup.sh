#!/usr/bin/env bash
# Installs the build dependencies, builds Vantorel, installs the VST3 into ~/.vst3 and says where.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VANTOREL_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"

bundle="$build/plugin/Vantorel_artefacts/Release/VST3/Vantorel.vst3"
dest="${VST3_INSTALL_DIR:-$HOME/.vst3}"
mkdir -p "$dest"
rm -rf "$dest/Vantorel.vst3"
cp -R "$bundle" "$dest/"
echo "Installed the VST3 plug-in: $dest/Vantorel.vst3"

if [ -x "$build/tools/render/vantorel-render" ]; then
  "$build/tools/render/vantorel-render" demo
fi

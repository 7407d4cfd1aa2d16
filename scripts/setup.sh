#!/usr/bin/env bash
# Installs the build dependencies, builds Vantorel, installs the VST3 into ~/.vst3 and the LV2 into
# ~/.lv2, and says where they and the Standalone application are.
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

lv2_bundle="$build/plugin/Vantorel_artefacts/Release/LV2/Vantorel.lv2"
lv2_dest="${LV2_INSTALL_DIR:-$HOME/.lv2}"
mkdir -p "$lv2_dest"
rm -rf "$lv2_dest/Vantorel.lv2"
cp -R "$lv2_bundle" "$lv2_dest/"
echo "Installed the LV2 plug-in: $lv2_dest/Vantorel.lv2"
echo "The Standalone application: $build/plugin/Vantorel_artefacts/Release/Standalone/Vantorel"

if [ -x "$build/tools/render/vantorel-render" ]; then
  "$build/tools/render/vantorel-render" demo
fi

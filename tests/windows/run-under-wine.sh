#!/usr/bin/env bash
# Runs one cross-built Windows test program under Wine against the cross-built module.
#   run-under-wine.sh <Windows build folder> <program.exe> <fixture folder>
# Exits 77 (skipped) when Wine or the Windows build is missing.
set -uo pipefail
build=$1
exe="$build/vantorel/$2"
fixtures=$3
bundle="$build/vantorel/plugin/Vantorel_artefacts/Release/VST3/Vantorel.vst3"

if ! command -v wine >/dev/null; then
  echo "Skipped: Wine is not installed (scripts/build-windows.sh installs it)."
  exit 77
fi
if [ ! -f "$exe" ] || [ ! -d "$bundle" ]; then
  echo "Skipped: no Windows build in $build (scripts/build-windows.sh makes one)."
  exit 77
fi
# JUCE makes a hidden message window: give Wine a display for the whole run, Wine's server included.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a "$0" "$@"
fi

export WINEPREFIX="${VANTOREL_WINEPREFIX:-$build/wine-prefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
rm -rf "$fixtures" && mkdir -p "$fixtures"
# Paths as a Windows program sees them: a Wine prefix maps the Unix root to drive Z:. Spelled out here
# rather than asked of winepath, which starts Wine again and, on a busy machine, has printed Wine's
# start-up error in place of the path.
windows_path() {
  local absolute
  absolute=$(realpath -m "$1")
  printf 'Z:%s' "${absolute//\//\\}"
}
if [ "$(readlink "$WINEPREFIX/dosdevices/z:")" != "/" ]; then
  echo "The Wine prefix $WINEPREFIX does not map drive Z: to /."
  exit 1
fi
export VANTOREL_VST3_BUNDLE="$(windows_path "$bundle")"
export VANTOREL_FIXTURE_DIR="$(windows_path "$fixtures")"

wine "$exe" 2>&1 | grep -v -e "wine32 is missing" -e "multiarch needs" -e "dpkg --add-architecture" -e "apt-get install wine32"
status=${PIPESTATUS[0]}
wineserver -w
exit "$status"

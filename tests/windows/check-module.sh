#!/usr/bin/env bash
# Reads the Windows module's PE tables: it exports the three VST3 entry points under its own file
# name and imports only Windows' own DLLs (no MinGW runtime, no codec DLL beside it).
#   check-module.sh <Windows build folder>     Exits 77 (skipped) without the build or objdump.
set -euo pipefail
module="$1/vantorel/plugin/Vantorel_artefacts/Release/VST3/Vantorel.vst3/Contents/x86_64-win/Vantorel.vst3"
objdump=x86_64-w64-mingw32-objdump
if ! command -v "$objdump" >/dev/null || [ ! -f "$module" ]; then
  echo "Skipped: no Windows module at $module or no $objdump (scripts/build-windows.sh makes both)."
  exit 77
fi
tables=$("$objdump" -p "$module")
failed=0

for entry in GetPluginFactory InitDll ExitDll; do
  grep -Eq "^\s+\[ *[0-9]+\] $entry$" <<<"$tables" || { echo "missing export: $entry"; failed=1; }
done
grep -Eq "^Name\s+[0-9a-f]+ Vantorel\.vst3$" <<<"$tables" || { echo "export table does not name Vantorel.vst3"; failed=1; }

# DLLs that every Windows installation has.
system='^(advapi32|comctl32|comdlg32|crypt32|dwmapi|dxgi|gdi32|imm32|kernel32|msvcrt|ole32|oleaut32|opengl32|rpcrt4|setupapi|shell32|shlwapi|user32|uxtheme|version|winhttp|wininet|winmm|ws2_32|wsock32)\.dll$'
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$tables")
echo "Imports:" $imports
for dll in $imports; do
  grep -Eqi "$system" <<<"$dll" || { echo "not a Windows system DLL: $dll"; failed=1; }
done
[ -n "$imports" ] || { echo "no import table found"; failed=1; }

[ "$failed" -eq 0 ] || exit 1
echo "Module size: $(du -k "$module" | cut -f1) KiB; exports and imports as expected"

#!/usr/bin/env bash
# Vantorel in a real DAW: headless Ardour 7 (ardour7-lua on its dummy engine) loads the built plug-in,
# gets a saved state that names fixture samples and a selected take, saves, closes and reopens the
# session, and exports the audio of notes 60 and 72, which must be the take at its own speed and at
# twice its speed.
#   ardour-test.sh vst3|lv2 BUNDLE FIXTURE_TOOL WORK_DIR
# Exits 77 (skipped) when Ardour is not installed, or with the reason in VANTOREL_DAW_SKIP.
set -uo pipefail

format=$1 bundle=$2 fixture_tool=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
ardour_lua=$(command -v ardour7-lua || true)
scanner=/usr/lib/ardour7/ardour-vst3-scanner

if [ -n "${VANTOREL_DAW_SKIP:-}" ]; then
  echo "SKIPPED: $VANTOREL_DAW_SKIP; the DAW test did not run."
  exit 77
fi
if [ -z "$ardour_lua" ] || [ ! -x "$scanner" ]; then
  echo "SKIPPED: Ardour 7 is not installed (apt-get install ardour); the DAW test did not run."
  exit 77
fi
if [ ! -d "$bundle" ]; then
  echo "FAIL: no plug-in bundle at $bundle"
  exit 1
fi
bundle=$(cd "$bundle" && pwd)

fail() { echo "FAIL: $*"; exit 1; }

# Ardour, the plug-in and its renders all see this HOME only. Paths are absolute: Ardour keys its
# plug-in cache by the bundle's path as the scanner was given it.
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
export HOME="$work/home"
mkdir -p "$HOME/.config/ardour7/export" "$HOME/Documents"
cp "$here"/export/* "$HOME/.config/ardour7/export/"
fixtures="$work/fixtures"
sessions="$work/sessions"
mkdir -p "$sessions"
"$fixture_tool" fixtures "$fixtures" || fail "could not write the fixtures"

# The bundle goes where Ardour looks for it, dated in the past: Ardour ignores a plug-in cache that is
# not at least a second newer than the bundle.
case "$format" in
  vst3) plugin_dir="$HOME/.vst3"; export VST3_PATH="$plugin_dir" ;;
  lv2)  plugin_dir="$HOME/.lv2";  export LV2_PATH="$plugin_dir" ;;
  *) fail "unknown format $format" ;;
esac
mkdir -p "$plugin_dir"
cp -R "$bundle" "$plugin_dir/"
installed="$plugin_dir/$(basename "$bundle")"
find "$installed" -exec touch -d '-1 minute' {} +

# Ardour's Lua tool only reads the plug-in cache, so the scanner runs first, by absolute path.
if [ "$format" = vst3 ]; then
  LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f -q "$installed" || fail "Ardour's VST3 scanner refused $installed"
  ls "$HOME"/.cache/ardour7/vst/*.v3i > /dev/null 2>&1 || fail "the VST3 scanner wrote no cache entry"
fi

run_lua() {
  local mode=$1 log="$work/$1.log"
  shift
  timeout 300 "$ardour_lua" "$here/session.lua" "$mode" "$format" "$sessions" vantorel "$@" > "$log" 2>&1
  local status=$?
  grep -v -e "Ignored format" -e "queue call-slot" "$log"
  grep -q "^VANTOREL-DAW-OK $mode\$" "$log" || fail "Ardour session step '$mode' did not finish (status $status)"
}

echo "== create the session with a MIDI track carrying Vantorel ($format)"
# On a busy machine Ardour's dummy engine now and then records no region from the virtual keyboard
# (a step of Ardour's own, before Vantorel's part): the session is made afresh, up to three times.
for attempt in 1 2 3; do
  if (run_lua create); then
    break
  fi
  [ "$attempt" -lt 3 ] || fail "Ardour could not make the session in three attempts"
  echo "   making the session again (attempt $(( attempt + 1 )))"
  rm -rf "${sessions:?}/vantorel"
done
echo "== restore a saved Vantorel state into the session"
"$fixture_tool" inject "$format" "$sessions/vantorel" "$fixtures" || fail "could not put the state into the session"
echo "== open, save and close: the plug-in writes its own state"
run_lua resave
"$fixture_tool" check "$format" "$sessions/vantorel" "$fixtures" || fail "the plug-in's state did not survive the session"
echo "== reopen and export"
exports="$work/exports"
mkdir -p "$exports"
run_lua export "$exports"
if [ "$format" = vst3 ]; then
  grep -q "^parameter Texture Density = 0.85" "$work/export.log" || fail "Ardour does not see the restored parameter value"
fi
exported=$(find "$exports" -name '*.wav' | head -n 1)
[ -n "$exported" ] || fail "the export wrote no WAV file"
# At 120 bpm and 48 kHz the notes sit at beat 1 and beat 3.
"$fixture_tool" measure "$exported" "$fixtures" 24000 72000 || fail "the exported audio is not the take"
echo "PASSED: Vantorel $format in Ardour"

#!/usr/bin/env bash
# The Standalone application under a virtual display: it starts with a saved state (a pad in slot 1
# and a selected take), shows the editor in its window, renders a take when Render is clicked, saves
# its state a few seconds later while still running, and closes cleanly from its close button, saving
# its state on the way out. Where jackd is installed it runs against a dummy JACK server of its own:
# the application must choose JACK, connect to the server's playback ports and be heard on Play.
#   standalone-test.sh APP FIXTURE_TOOL WORK_DIR
# Run it inside xvfb-run. Exits 77 (skipped) when there is no display or no xdotool/import.
set -uo pipefail

app=$1 fixture_tool=$2 work=$3

stop_jack() {
  if [ -n "${jack_pid:-}" ]; then
    kill "$jack_pid" 2> /dev/null
    wait "$jack_pid" 2> /dev/null
    jack_pid=
  fi
}

fail() {
  echo "FAIL: $*"
  if [ -n "${pid:-}" ]; then
    import -window root "$work/failed.png" 2> /dev/null && echo "screenshot: $work/failed.png"
    kill "$pid" 2> /dev/null
  fi
  stop_jack
  exit 1
}

if [ -z "${DISPLAY:-}" ] || ! command -v xdotool > /dev/null || ! command -v import > /dev/null; then
  echo "SKIPPED: needs a display (xvfb-run), xdotool and ImageMagick's import; the Standalone test did not run."
  exit 77
fi
[ -x "$app" ] || fail "no Standalone application at $app"

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
export HOME="$work/home"
mkdir -p "$HOME/Documents"
fixtures="$work/fixtures"
settings="$HOME/.config/Vantorel.settings"
"$fixture_tool" fixtures "$fixtures" || fail "could not write the fixtures"
"$fixture_tool" standalone-settings "$settings" "$fixtures" || fail "could not write the settings"

# A dummy JACK server of this run's own, so parallel runs and a real server are left alone.
jack_pid=
if command -v jackd > /dev/null && command -v jack_lsp > /dev/null && command -v jack_rec > /dev/null; then
  export JACK_DEFAULT_SERVER="vantorel-standalone-$$"
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
  jack_pid=$!
  for _ in $(seq 1 50); do
    jack_lsp > /dev/null 2>&1 && break
    sleep 0.1
  done
  if ! jack_lsp > /dev/null 2>&1; then
    echo "JACK: the dummy server did not start ($(tail -n 3 "$work/jackd.log")); the JACK checks are skipped"
    stop_jack
    unset JACK_DEFAULT_SERVER
  fi
else
  echo "JACK: no jackd, jack_lsp and jack_rec (Debian package jackd2); the JACK checks are skipped"
fi

# Starts the application and waits for its window; sets pid, window, X, Y, WIDTH and HEIGHT.
start_app() {
  "$app" >> "$work/app.log" 2>&1 &
  pid=$!
  window=
  for _ in $(seq 1 200); do
    window=$(xdotool search --onlyvisible --name '^Vantorel$' 2> /dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2> /dev/null || fail "the application quit before showing a window: $(cat "$work/app.log")"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no Vantorel window appeared within 20 s"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "window $window: ${WIDTH}x${HEIGHT} at $X,$Y"
}
start_app

# The editor (1190 x 697, the 1400 x 820 design at 0.85) sits below JUCE's own title bar inside an
# equal border; the Render button's centre is at (493, 775) on the design.
border=$(( (WIDTH - 1190) / 2 ))
editor_x=$(( X + border ))
editor_y=$(( Y + HEIGHT - 697 - border ))
sleep 1
import -window root "$work/started.png" || fail "could not take a screenshot"

# A click as a hand makes it: move, rest, press, release. About one click in 25 went unheard when
# this ran many times over on a busy machine, so a click is repeated while nothing has come of it;
# Render does nothing while a render is running, and the state check allows a second render.
click() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
}
renders="$HOME/Documents/Vantorel"
rendered=
for attempt in $(seq 1 1200); do
  if [ $(( (attempt - 1) % 100 )) -eq 0 ]; then
    [ "$attempt" -gt 1 ] && echo "no take yet: clicking Render again"
    click $(( editor_x + 493 * 85 / 100 )) $(( editor_y + 775 * 85 / 100 ))
  fi
  rendered=$(find "$renders" -name '*.wav' 2> /dev/null | head -n 1)
  [ -n "$rendered" ] && break
  sleep 0.1
done
[ -n "$rendered" ] || fail "clicking Render wrote no take into $renders within 120 s"
# The thread writes the file before it reports the render done; wait until it has stopped growing and
# the processor's 50 ms poll has taken it into the history.
size=-1
for _ in $(seq 1 100); do
  now=$(stat -c %s "$rendered")
  [ "$now" = "$size" ] && break
  size=$now
  sleep 0.5
done
echo "render written: $rendered ($size bytes)"
sleep 1
import -window root "$work/rendered.png" || fail "could not take a screenshot"

if [ -n "$jack_pid" ]; then
  connected=
  for _ in $(seq 1 100); do
    connected=$(jack_lsp -c 2> /dev/null | grep -A1 '^Vantorel:out_1$' | grep -c 'system:playback_1')
    [ "$connected" = 1 ] && break
    sleep 0.1
  done
  [ "$connected" = 1 ] || fail "the application did not play into JACK: $(jack_lsp -c 2>&1 | tr '\n' ' ')"
  echo "JACK: Vantorel:out_1 and out_2 play into the dummy server's system:playback ports"

  # Play, as a hand clicks it (design (951, 775)), recorded from the application's JACK outputs.
  heard=
  for attempt in 1 2 3 4 5; do
    click $(( editor_x + 951 * 85 / 100 )) $(( editor_y + 775 * 85 / 100 ))
    rm -f "$work/jack.wav"
    jack_rec -f "$work/jack.wav" -d 2 Vantorel:out_1 Vantorel:out_2 > /dev/null 2>&1
    peak=$(sox "$work/jack.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
    if [ -n "$peak" ] && awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }'; then
      heard=$peak
      break
    fi
    echo "nothing heard through JACK yet (peak ${peak:-none}): clicking Play again"
  done
  [ -n "$heard" ] || fail "Play was not heard through JACK"
  echo "JACK: Play heard at peak $heard"
fi

# The state is saved a few seconds after the change, with the application still running.
saved=
for _ in $(seq 1 40); do
  if "$fixture_tool" check-standalone "$settings" "$fixtures" "$renders" > "$work/early-check.log" 2>&1; then
    saved=yes
    break
  fi
  sleep 0.25
done
[ -n "$saved" ] || fail "the state was not saved within 10 s of the render: $(cat "$work/early-check.log")"
echo "state saved while running"

# A crash or a killed process loses nothing: killed outright, the application starts again with the
# take it had (the state it saves on closing below must still hold it).
kill -KILL "$pid"
wait "$pid" 2> /dev/null || true
pid=
echo "killed; starting again"
start_app
sleep 1
import -window root "$work/restarted.png" || fail "could not take a screenshot"

# JUCE's close button, at the right end of its title bar.
for attempt in $(seq 1 150); do
  if [ $(( (attempt - 1) % 50 )) -eq 0 ]; then
    [ "$attempt" -gt 1 ] && echo "still open: clicking the close button again"
    click $(( X + WIDTH - 20 )) $(( Y + 16 ))
  fi
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2> /dev/null && fail "the application did not close from its close button"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "the application exited with status $status: $(tail -n 20 "$work/app.log")"

stop_jack
"$fixture_tool" check-standalone "$settings" "$fixtures" "$renders" || fail "the state saved on closing is wrong"
echo "screenshots: $work/started.png $work/rendered.png $work/restarted.png"
echo "PASSED: the Standalone application"

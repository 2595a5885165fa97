#!/usr/bin/env bash
# The real program, headless: it starts, keeps running its loop, a second copy
# hands over to it and exits, and a termination request ends it cleanly with
# its settings written. Run by CTest with the game folder as argument.
set -u
game_dir="$1"
home=$(mktemp -d)
trap 'kill -KILL "$first" 2>/dev/null; rm -rf "$home"' EXIT
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cd "$game_dir" || exit 1

fail() { echo "FAIL: $*"; echo "--- output of the first copy:"; cat "$home/first.out"; exit 1; }

./lumaris > "$home/first.out" 2>&1 &
first=$!
# Wait (bounded) for the first copy to hold the single-instance lock.
for _ in $(seq 100); do
  [ -n "$(ls "$XDG_RUNTIME_DIR" 2>/dev/null)" ] && break
  kill -0 "$first" 2>/dev/null || fail "the program ended at start"
  sleep 0.1
done
sleep 1
kill -0 "$first" 2>/dev/null || fail "the program ended on its own"

timeout 60 ./lumaris > "$home/second.out" 2>&1
second=$?
[ "$second" -eq 0 ] || { cat "$home/second.out"; fail "the second copy exited with $second"; }
kill -0 "$first" 2>/dev/null || fail "the first copy ended when the second started"

kill -TERM "$first"
for _ in $(seq 600); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
wait "$first"
code=$?
[ "$code" -eq 0 ] || fail "a termination request ended the program with $code"
[ -s "$XDG_CONFIG_HOME/Vetrawerks/Glimmerdell/settings.dat" ] || fail "no settings were written"
updates=$(sed -n "s/^Update Count *= *//p" "$home/first.out" | tr -dc 0-9)
[ "${updates:-0}" -gt 50 ] || fail "the loop ran ${updates:-no} updates"
echo "ok: $updates updates"

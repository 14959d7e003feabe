#!/usr/bin/env bash
# Runs the game under a virtual X display as a new player would: accepts the display test, watches
# the start picture, clicks through to the main screen, points at a button, looks at the
# game-selection screen with the shipped battles, comes back and leaves by the exit button. Writes
# PNGs of each screen to the folder given (default build/screenshots; docs/screenshots keeps a set
# from one run) and checks that leaving wrote the preferences file.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
mkdir -p "$out"
# KESTRIN_BINARY runs another build of the game (the second argument "hotseat" runs only the
# hotseat hand-over, "network" only the TCP/IP pair).
if [ -z "${KESTRIN_BINARY:-}" ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_TESTS=OFF >/dev/null
    cmake --build build/release >/dev/null
fi

shoot() { import -window root "$out/$1.png"; echo "wrote $out/$1.png"; }
# Waits (at most a minute) until the display shows something other than black: a slow start
# (a sanitizer build, a loaded machine) must not click before the display test is up.
wait_shown() {
    for _ in $(seq 120); do
        local mean
        mean=$(import -window root -colorspace gray -format "%[fx:mean]" info: 2>/dev/null || echo 0)
        awk -v m="$mean" 'BEGIN { exit !(m > 0.01) }' && return 0
        sleep 0.5
    done
    return 1
}
click() { xdotool mousemove "$1" "$2" click 1; }

run_at() {
    local width=$1 height=$2 display=$3
    local data xvfb game
    data=$(mktemp -d)
    Xvfb ":$display" -screen 0 "${width}x${height}x24" >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$display" XDG_DATA_HOME="$data" SDL_AUDIODRIVER=dummy
    sleep 1
    ${KESTRIN_BINARY:-build/release/kestrin} >/dev/null 2>&1 &
    game=$!
    local cx=$((width / 2)) cy=$((height / 2))
    # Art 600 high below 1,024 pixels wide, else 768, centred down the screen.
    local art=600
    [ "$width" -ge 1024 ] && art=768
    local bottom=$(((height - art) / 2 + art))

    sleep 3
    [ "$width" -lt 1024 ] && shoot display-test
    click "$cx" $((cy + 37))
    # Black for 4.5 s, then the picture fades in.
    sleep 5.5
    shoot "start-picture-${width}"
    click "$cx" "$cy"
    sleep 1.5
    shoot "opening-window-${width}"
    click "$cx" "$cy"
    sleep 1
    xdotool mousemove "$cx" $((bottom - 125))
    sleep 1
    shoot "main-screen-${width}"
    # The game-selection screen with the shipped battles, then back to the main screen.
    click "$cx" $((bottom - 75))
    sleep 1.5
    shoot "game-selection-${width}"
    click $((cx - 317 + 45)) $((bottom - 90 + 20))
    sleep 1
    # The exit button: no question outside a battle, a sound, then the game ends.
    click $((cx + 30 + 147)) $((bottom - 62))
    for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$game" 2>/dev/null; then
        echo "the game did not quit" >&2
        kill "$game"
    fi
    local prefs="$data/kestrin/Kestrin QZ Prefs"
    if [ -f "$prefs" ]; then
        echo "preferences written: $(stat -c %s "$prefs") bytes"
    else
        echo "no preferences file was written" >&2
    fi
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$data"
}

# From the Play button through a scenario's briefing, the battle options and the play mode to
# the battle screen, at 800 x 600. The scenario is one the tests write (the ASan test build must
# exist).
play_through() {
    local display=99 data xvfb game
    data=$(mktemp -d)
    mkdir -p "$data/kestrin/Scenarios"
    KESTRIN_SCENARIO_OUT="$data/kestrin/Scenarios/Ridge at Vellmar.qve" \
        build/asan/tests/kestrin_tests --gtest_filter='ScreenshotScenarioTest.*' >/dev/null
    Xvfb ":$display" -screen 0 800x600x24 >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$display" XDG_DATA_HOME="$data" SDL_AUDIODRIVER=dummy
    sleep 1
    ${KESTRIN_BINARY:-build/release/kestrin} >/dev/null 2>&1 &
    game=$!
    sleep 4
    click 400 337
    sleep 6
    click 400 300
    sleep 1.5
    click 400 300
    sleep 1
    # Play: the selection list, the scenario in its first row after the custom battle.
    click 400 475
    sleep 2
    click 100 165
    sleep 0.5
    shoot "play-1-selection"
    click 564 535
    sleep 2
    shoot "play-2-briefing"
    click 634 498
    sleep 1.5
    shoot "play-3-battle-options"
    click 260 180
    sleep 1.5
    shoot "play-4-play-mode"
    click 640 504
    sleep 1.5
    shoot "play-5-side-briefing"
    click 634 498
    sleep 20
    shoot "play-6-battle-screen"
    kill "$game" 2>/dev/null || true
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$data"
}

# A hotseat game on the first shipped battle: the first player chooses the Axis and hotseat, sets
# a password, ends the set-up with GO, and the machine is handed to the second player, whose
# password dialog asks for a new password.
hotseat_handover() {
    local display=96 data xvfb game
    data=$(mktemp -d)
    Xvfb ":$display" -screen 0 800x600x24 >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$display" XDG_DATA_HOME="$data" SDL_AUDIODRIVER=dummy
    sleep 1
    ${KESTRIN_BINARY:-build/release/kestrin} >/dev/null 2>&1 &
    game=$!
    sleep "${SLOW:-4}"
    click 400 337
    sleep 6
    click 400 300
    sleep 1.5
    click 400 300
    sleep 1
    click 400 475
    sleep "${SLOW:-2}"
    click 100 165
    sleep 0.5
    shoot "hotseat-1-selection"
    click 564 535
    sleep "${SLOW:-2}"
    shoot "hotseat-2-briefing"
    # The general briefing's done button, then the battle options' Axis plate.
    click 634 498
    sleep "${SLOW:-2}"
    click 260 180
    sleep "${SLOW:-2}"
    # The play mode's hotseat picture, then OK.
    click 484 238
    sleep 0.5
    shoot "hotseat-3-play-mode"
    click 640 504
    sleep "${SLOW:-2}"
    shoot "hotseat-4-side-briefing"
    click 634 498
    sleep "${SLOW:-2}"
    shoot "hotseat-5-first-password"
    xdotool type --delay 80 "first"
    xdotool key Return
    sleep "${BATTLE_WAIT:-20}"
    shoot "hotseat-6-battle-screen"
    # GO ends the first player's set-up: the machine goes to the other player.
    click 729 562
    sleep "${SLOW:-4}"
    shoot "hotseat-7-second-password"
    kill "$game" 2>/dev/null || true
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$data"
}

# A TCP/IP game between two copies on this machine, each on a virtual display of its own: the host
# takes the first shipped battle with the Axis and TCP/IP play and waits with its addresses shown;
# the guest joins 127.0.0.1 from the multiplayer screen and comes to the battle screen with its
# network line and turn timer.
network_pair() {
    local hostData guestData hostX guestX host guest
    hostData=$(mktemp -d)
    guestData=$(mktemp -d)
    Xvfb :94 -screen 0 800x600x24 >/dev/null 2>&1 &
    hostX=$!
    Xvfb :95 -screen 0 800x600x24 >/dev/null 2>&1 &
    guestX=$!
    export SDL_AUDIODRIVER=dummy
    sleep 1
    DISPLAY=:94 XDG_DATA_HOME="$hostData" ${KESTRIN_BINARY:-build/release/kestrin} >/dev/null 2>&1 &
    host=$!
    DISPLAY=:95 XDG_DATA_HOME="$guestData" ${KESTRIN_BINARY:-build/release/kestrin} >/dev/null 2>&1 &
    guest=$!
    for d in :94 :95; do
        export DISPLAY=$d
        wait_shown
        sleep 1
        click 400 337
    done
    sleep 6
    for d in :94 :95; do
        export DISPLAY=$d
        click 400 300
        sleep 1.5
        click 400 300
        sleep 1
    done
    # The host: the first shipped battle, the Axis, TCP/IP play.
    export DISPLAY=:94
    click 400 475
    sleep "${SLOW:-2}"
    click 100 165
    sleep 0.5
    click 564 535
    sleep "${SLOW:-2}"
    click 634 498
    sleep "${SLOW:-2}"
    click 260 180
    sleep "${SLOW:-2}"
    click 484 426
    sleep 0.5
    # A three-minute time limit, so the guest's screen shows the turn timer.
    click 240 496
    sleep 0.5
    click 240 501
    sleep 0.5
    shoot "network-1-host-play-mode"
    click 640 504
    sleep "${SLOW:-2}"
    click 634 498
    sleep "${SLOW:-2}"
    # The host's password, then the battlefield behind the waiting pane.
    xdotool type --delay 80 "host"
    xdotool key Return
    sleep "${BATTLE_WAIT:-20}"
    shoot "network-2-host-waiting"
    # The guest: multiplayer, join, the address 127.0.0.1, OK.
    export DISPLAY=:95
    shoot "network-3-guest-main-screen"
    click 222 538
    sleep 1.5
    shoot "network-3-guest-multiplayer"
    click 350 415
    sleep 1
    local octets=(127 0 0 1) i
    for i in 0 1 2 3; do
        click $((340 + 40 * i)) 291
        xdotool key End BackSpace BackSpace BackSpace
        xdotool type --delay 80 "${octets[$i]}"
    done
    shoot "network-3-guest-address"
    click 330 343
    sleep "${BATTLE_WAIT:-20}"
    # The guest's briefing once the game has come down, then its password.
    click 634 498
    sleep "${SLOW:-2}"
    xdotool type --delay 80 "guest"
    xdotool key Return
    sleep "${BATTLE_WAIT:-20}"
    shoot "network-4-guest-battle-screen"
    export DISPLAY=:94
    shoot "network-5-host-battle-screen"
    kill "$host" "$guest" 2>/dev/null || true
    kill "$hostX" "$guestX"
    wait "$hostX" "$guestX" 2>/dev/null || true
    rm -rf "$hostData" "$guestData"
}

case "${2:-all}" in
hotseat) hotseat_handover ;;
network) network_pair ;;
*)
    run_at 800 600 97
    run_at 1024 768 98
    play_through
    hotseat_handover
    network_pair
    ;;
esac

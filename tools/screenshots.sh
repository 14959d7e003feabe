#!/usr/bin/env bash
# Runs the game under a virtual X display as a new player would: accepts the display test, watches
# the start picture, clicks through to the main screen, points at a button, looks at the
# game-selection screen with the shipped battles, comes back and leaves by the exit button. Writes
# PNGs of each screen to the folder given (default build/screenshots; docs/screenshots keeps a set
# from one run) and checks that leaving wrote the preferences file. Further runs go from the Play
# button to a battle, hand a hotseat game to the second player, carry an e-mail turn file from
# one player's data folder to the other's, and show the unit panel's faces in a shipped battle,
# one of them an enemy heard but not seen. The last opens a battle as each side at both sizes,
# quits it with Alt+Q and OK, and chooses a damaged saved game. The run "battle" plays a shipped battle
# against the computer from the main screen to its end report (shortened by a surrender after
# BATTLE_MINUTES minutes, one by default), on to the main screen, and quits with Alt+Q, with a
# picture of the progress pane while a minute is computed. The run "controls" goes through the
# battle screen's own controls as a player uses them: the option keys, menus, bands, waypoints and
# the window taken away and given back.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
mkdir -p "$out"
# KESTRIN_BINARY runs another build of the game. The second argument runs one part only:
# "opening", "hotseat", "email", "play", "save", "network", "replay", "panel", "orders", "contact",
# "battles", "lookbook", "first", "battle", "again", "operation", "wide", "briefings", "abandoned",
# "trees", "view", "winter" or "controls".
# KESTRIN_GAME_LOG names a file for the game's own output. KESTRIN_DISPLAY_OFFSET moves every
# virtual display's number by that much, so several runs can go side by side on one machine.
# KESTRIN_GAMES_STARTED names a file to which the process id of every game started is added, one
# a line (tools/coverage.sh checks that each left its profile). Every game ends by its own way out
# (EXIT, or Alt+Q and the question's OK) when the run is done with it; one that does not is named
# and killed.
offset=${KESTRIN_DISPLAY_OFFSET:-0}
if [ -z "${KESTRIN_BINARY:-}" ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_TESTS=OFF >/dev/null
    cmake --build build/release >/dev/null
fi

click() { xdotool mousemove "$1" "$2" click 1; }

# The colour of one pixel of the screen, as #RRGGBB.
pixel() { import -window root -crop "1x1+$1+$2" +repage -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -1; }

# Waits until the pixel at (x, y) matches the colour pattern (#RRGGBB, an extended regular
# expression), at most the seconds given; false when it never does.
wait_for_pixel() {
    local x=$1 y=$2 colour=$3 limit=${4:-30} tries
    tries=$((limit * 4))
    for _ in $(seq "$tries"); do
        [[ "$(pixel "$x" "$y")" =~ ^$colour$ ]] && return 0
        sleep 0.25
    done
    echo "the screen never showed $colour at ($x, $y)" >&2
    return 1
}

# Waits until the pixel at (x, y) is no longer black (a picture or the 3-D view is up).
wait_for_drawing() {
    local x=$1 y=$2 limit=${3:-60}
    for _ in $(seq $((limit * 4))); do
        [ "$(pixel "$x" "$y")" != '#000000' ] && return 0
        sleep 0.25
    done
    echo "nothing was drawn at ($x, $y)" >&2
    return 1
}

# Waits until the screen stops changing (two looks half a second apart agree), at most the
# seconds given: screens that animate are taken when the time is up.
wait_for_settle() {
    local limit=${1:-10} previous="" current tries
    tries=$((limit * 2))
    for _ in $(seq "$tries"); do
        sleep 0.5
        current=$(import -window root -depth 8 rgb:- 2>/dev/null | md5sum)
        [ "$current" = "$previous" ] && return 0
        previous=$current
    done
}

# Lets the screen settle (at most the seconds given), then writes it as name.png.
shoot() {
    wait_for_settle "${2:-10}"
    import -window root "$out/$1.png"
    echo "wrote $out/$1.png"
}

# Starts a virtual display of the size and the game on it with a fresh data folder (or the one
# given), and waits for the display test: its white box in the middle of the black screen (with
# "saved-display", for the start picture of a data folder that kept its display mode).
# Sets data, xvfb, game, cx and cy.
start_game() {
    local width=$1 height=$2 display=$(($3 + offset))
    data=${4:-$(mktemp -d)}
    Xvfb ":$display" -screen 0 "${width}x${height}x24" >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$display" XDG_DATA_HOME="$data" SDL_AUDIODRIVER=dummy
    for _ in $(seq 40); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.25; done
    ${KESTRIN_BINARY:-build/release/kestrin} >"${KESTRIN_GAME_LOG:-/dev/null}" 2>&1 &
    game=$!
    note_started "$game"
    screen_w=$width screen_h=$height
    cx=$((width / 2)) cy=$((height / 2))
    # A data folder that kept the display's mode skips the test: the start picture comes at once.
    if [ "${5:-}" = saved-display ]; then
        wait_for_drawing "$cx" "$cy" 60
        return
    fi
    # The box is 520 by 170; its top right corner, just inside. The display's 16-bit white reads
    # back with green one step short of full.
    wait_for_pixel $((cx + 257)) $((cy - 82)) '#FF(FE|FF)FF' 60
}

# Accepts the display test, then clicks the start picture and the opening window away.
to_main_screen() {
    [ "${1:-}" = shoot ] && shoot display-test 1
    click "$cx" $((cy + 37))
    # Black for 4.5 s, then the picture fades in.
    sleep 5.5
    [ "${1:-}" = shoot ] && shoot "start-picture-$((cx * 2))" 2
    click "$cx" "$cy"
    [ "${1:-}" = shoot ] && shoot "opening-window-$((cx * 2))" 2 || wait_for_settle 3
    click "$cx" "$cy"
    wait_for_settle 3
}

# The game's processor use over the seconds given (10 by default), as a share of one core, from
# the kernel's count of its user and system time.
game_cpu_share() {
    local seconds=${1:-10} ticks before after
    ticks=$(getconf CLK_TCK)
    before=$(awk '{print $14 + $15}' "/proc/$game/stat")
    sleep "$seconds"
    after=$(awk '{print $14 + $15}' "/proc/$game/stat")
    awk -v a="$before" -v b="$after" -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f %%", (b - a) * 100 / (t * s) }'
}

# Adds a started game's process id to the list KESTRIN_GAMES_STARTED names.
note_started() {
    [ -z "${KESTRIN_GAMES_STARTED:-}" ] || echo "$1" >>"$KESTRIN_GAMES_STARTED"
}

# Ends the game (the process id, on the display of the size given; by default the one start_game
# started) as a player leaves it: Alt+Q, which on the main screen and in battle asks whether to quit,
# and the question's OK. The alert, 624 by 160, stands in the middle of the game's frame (the
# largest 4:3 mode the display holds, scaled up to it), its OK button 181 pixels in and 120 down
# from its top left corner. A window in front takes Alt+Q away: a second try first answers an
# alert of one button (its OK in the middle, 120 down), a third first presses Escape (a dialog,
# the orders menu). A game still running after that is named and killed: it might leave no
# profile or preferences behind.
leave_game() {
    local pid=${1:-$game} width=${2:-${screen_w:-800}} height=${3:-${screen_h:-600}}
    local size frame_w=0 frame_h=0 scale try
    kill -0 "$pid" 2>/dev/null || return 0
    for size in 640x480 800x600 1024x768 1152x864 1280x960 1600x1200; do
        if [ "${size%x*}" -le "$width" ] && [ "${size#*x}" -le "$height" ]; then
            frame_w=${size%x*} frame_h=${size#*x}
        fi
    done
    scale=$((width * 1000 / frame_w))
    [ $((height * 1000 / frame_h)) -lt "$scale" ] && scale=$((height * 1000 / frame_h))
    for try in 1 2 3; do
        if [ "$try" = 2 ]; then
            xdotool mousemove $((width / 2)) $((height / 2 + 40 * scale / 1000)) click 1
            sleep 1
        elif [ "$try" = 3 ]; then
            xdotool key Escape
            sleep 1
        fi
        xdotool key alt+q
        sleep "${QUIT_WAIT:-2}"
        kill -0 "$pid" 2>/dev/null || break
        xdotool mousemove $((width / 2 + (181 - 312) * scale / 1000)) $((height / 2 + (120 - 80) * scale / 1000)) click 1
        for _ in $(seq 75); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
        kill -0 "$pid" 2>/dev/null || break
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the game ($pid) did not end by its own way out: killed" >&2
        kill "$pid" 2>/dev/null || true
    fi
    # The game writes its preferences and any profile as it ends.
    wait "$pid" 2>/dev/null || true
}

stop_game() {
    leave_game
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    [ "${1:-}" = keep ] || rm -rf "$data"
}

# The shipped battles in the order the game-selection screen lists them: the program folder's
# scenario files by name, case ignored (a fresh data folder has no saved games above them).
shipped_battles() {
    local folder
    folder="$(dirname "${KESTRIN_BINARY:-build/release/kestrin}")/Scenarios"
    find "$folder" -maxdepth 1 -iname '*.qve' -printf '%f\n' | LC_ALL=C sort -f | sed 's/\.[qQ][vV][eE]$//'
}

# The list row of the battle named (1 for the first row after the custom battle), so that runs
# keep their battle whatever battles are added to the list.
battle_row() {
    local row
    row=$(shipped_battles | grep -n -x -F "$1" | cut -d: -f1)
    if [ -z "$row" ]; then
        echo "no shipped battle is named \"$1\"" >&2
        return 1
    fi
    echo "$row"
}

# From the main screen at 800 x 600: Play, the scenario named by BATTLE (default Brennet
# Crossroads, the first in the list), its briefing, the battle options (with EXPERIENCE, the
# computer's experience bonus) and the side's plate (260 Axis), the play mode with the picture given (none: the first choice), then OK. Shots are
# named with the prefix. The list's rows are 24 pixels apart, the first after the custom battle at
# 165.
choose_battle() {
    local prefix=$1 mode_x=${2:-} mode_y=${3:-} row
    row=$(battle_row "${BATTLE:-Brennet Crossroads}")
    click 400 475
    wait_for_settle 5
    click 100 $((141 + 24 * row))
    shoot "$prefix-1-selection" 2
    click 564 535
    shoot "$prefix-2-briefing"
    click 634 498
    wait_for_settle 5
    # EXPERIENCE (1 to 3) gives the computer's men that bonus: the options screen's third pop-up
    # (below the fog of war and the computer's set-up) opens its list over itself, the first row
    # on the pop-up and 15 pixels a row.
    if [ -n "${EXPERIENCE:-}" ]; then
        click 440 386
        wait_for_settle 2
        click 440 $((387 + 15 * EXPERIENCE))
        shoot "$prefix-3-battle-options" 2
    fi
    click 260 180
    wait_for_settle 5
    [ -n "$mode_x" ] && click "$mode_x" "$mode_y"
    shoot "$prefix-3-play-mode" 2
    click 640 504
    shoot "$prefix-4-side-briefing"
    click 634 498
}

# The first player's password dialog, the password "first", then the battle screen once the 3-D
# view stands above the loading box (shots prefix-5 and prefix-6).
first_password() {
    shoot "$1-5-first-password" 3
    xdotool type --delay 80 "first"
    xdotool key Return
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    shoot "$1-6-battle-screen" 5
}

run_at() {
    local width=$1 height=$2 display=$3
    start_game "$width" "$height" "$display"
    # Art 600 high below 1,024 pixels wide, else 768, centred down the screen.
    local art=600
    [ "$width" -ge 1024 ] && art=768
    local bottom=$(((height - art) / 2 + art))
    if [ "$width" -lt 1024 ]; then to_main_screen shoot; else to_main_screen; fi
    xdotool mousemove "$cx" $((bottom - 125))
    shoot "main-screen-${width}" 2
    # The game-selection screen with the shipped battles, then back to the main screen.
    click "$cx" $((bottom - 125))
    shoot "game-selection-${width}" 3
    click $((cx - 317 + 45)) $((bottom - 90 + 20))
    wait_for_settle 3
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
    stop_game
}

# From the Play button through a scenario's briefing, the battle options and the play mode to
# the battle screen, at 800 x 600. The scenario is one the tests write (the checking build of
# ./test must exist).
play_through() {
    local folder
    folder=$(mktemp -d)
    mkdir -p "$folder/kestrin/Scenarios"
    KESTRIN_SCENARIO_OUT="$folder/kestrin/Scenarios/Ridge at Vellmar.qve" \
        build/check/tests/kestrin_tests --gtest_filter='ScreenshotScenarioTest.*' >/dev/null
    start_game 800 600 99 "$folder"
    to_main_screen
    choose_battle play
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    shoot play-6-battle-screen 5
    stop_game
}

# A game saved in one run is taken up by the next on the same data folder: the first run plays the
# first shipped battle against the computer, saves it in its set-up with the save key under a
# typed name and leaves; the second run finds it at the top of the list (a saved game) and plays
# it on from its briefing to the battle screen.
save_and_load() {
    start_game 800 600 92
    to_main_screen
    choose_battle save
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    shoot save-5-battle-screen 5
    # The battle screen's save key: Alt+S.
    xdotool key alt+s
    shoot save-6-save-pane 3
    for _ in $(seq 40); do xdotool key BackSpace; done
    xdotool type --delay 80 "Ridge at dusk"
    shoot save-7-typed-name 2
    xdotool key Return
    shoot save-8-saved 3
    # Saved again under a second name, then under the first: that file is another game's now, so
    # the question comes; No brings the box back with the name, and Yes replaces the file. The
    # question's two buttons stand 141 and 382 pixels into the 624-wide alert, 104 down.
    xdotool key alt+s
    wait_for_settle 3
    for _ in $(seq 40); do xdotool key BackSpace; done
    xdotool type --delay 80 "Ridge at noon"
    xdotool key Return
    wait_for_settle 3
    xdotool key alt+s
    wait_for_settle 3
    for _ in $(seq 40); do xdotool key BackSpace; done
    xdotool type --delay 80 "Ridge at dusk"
    xdotool key Return
    shoot save-8-overwrite-question 3
    click 510 340
    shoot save-8-overwrite-refused 3
    xdotool key Return
    wait_for_settle 3
    click 279 340
    shoot save-8-overwritten 3
    local folder=$data
    stop_game keep
    local file="$folder/kestrin/Saved Games/Ridge at dusk.qve"
    if [ ! -f "$file" ]; then
        echo "no saved game was written" >&2
        ls -R "$folder" >&2
        rm -rf "$folder"
        return 1
    fi
    echo "saved game written: $(stat -c %s "$file") bytes"
    [ -f "$folder/kestrin/Saved Games/Ridge at noon.qve" ] || echo "the second saved game was not written" >&2

    start_game 800 600 93 "$folder" saved-display
    to_main_screen
    click 400 475
    wait_for_settle 5
    # The second saved game, below the first, goes by the list's DELETE (shown for a game in
    # progress, 285 pixels in from the list's right edge).
    click 100 189
    shoot save-9-second-chosen 2
    click 555 101
    shoot save-9-second-deleted 2
    [ -f "$folder/kestrin/Saved Games/Ridge at noon.qve" ] && echo "DELETE left the saved game" >&2
    click 100 165
    shoot save-9-selection 2
    click 564 535
    shoot save-10-loaded 10
    # The general text, then the side's own.
    click 634 498
    shoot save-11-side-briefing 5
    click 634 498
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    shoot save-12-battle-screen 5
    stop_game
}

# A hotseat game on the first shipped battle: the first player chooses the Axis and hotseat, sets
# a password, ends the set-up with GO, and the machine is handed to the second player, whose
# password dialog asks for a new password; the second player's briefing follows it.
hotseat_handover() {
    start_game 800 600 96
    to_main_screen
    choose_battle hotseat 484 238
    first_password hotseat
    # GO ends the first player's set-up: the machine goes to the other player, whose password
    # field shows white.
    click 729 562
    wait_for_pixel 400 283 '#FF(FE|FF)(F8|FF)' "${BATTLE_WAIT:-60}"
    shoot hotseat-7-second-password 2
    xdotool type --delay 80 "second"
    xdotool key Return
    # The briefing's paper comes over the covered battlefield.
    wait_for_drawing 300 150 "${BATTLE_WAIT:-60}"
    shoot hotseat-8-second-briefing 5
    click 634 498
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    shoot hotseat-9-second-battle-screen 5
    stop_game
}

# Play by e-mail across two data folders: the first player (Axis) sets up, ends the set-up and
# writes the turn file from the main screen's e-mail window; a second run with its own data folder
# loads that file from the multiplayer screen, shows the Allied briefing, asks for the Allied
# player's new password and comes to the Allied set-up on the battle screen.
email_exchange() {
    start_game 800 600 95
    to_main_screen
    choose_battle email 484 332
    first_password email
    click 729 562
    shoot email-7-instructions 10
    # Clicking the instructions away (outside their box) opens the e-mail save pane with its name;
    # Return saves.
    click 400 60
    shoot email-8-save-pane 3
    xdotool key Return
    wait_for_settle 5
    local first=$data
    stop_game keep
    local turn
    turn=$(find "$first/kestrin/PBEM" -type f | head -1)
    if [ -z "$turn" ]; then
        echo "no e-mail turn file was written" >&2
        rm -rf "$first"
        return 1
    fi
    echo "turn file written: $(basename "$turn"), $(stat -c %s "$turn") bytes"

    local second
    second=$(mktemp -d)
    mkdir -p "$second/kestrin/PBEM"
    cp "$turn" "$second/kestrin/PBEM/"
    rm -rf "$first"
    start_game 800 600 94 "$second"
    to_main_screen
    # The multiplayer screen, its e-mail button, and the chooser's first file, then OK.
    click 116 533
    wait_for_settle 3
    click 290 340
    shoot email-9-chooser 3
    click 252 196
    click 421 420
    # The loaded game opens with the Allied side's briefing; once it is done, the Allied player
    # sets a new password and comes to the battle screen for the set-up.
    wait_for_drawing 300 150 "${BATTLE_WAIT:-60}"
    shoot email-10-second-briefing 5
    click 634 498
    wait_for_pixel 400 283 '#FF(FE|FF)(F8|FF)' "${BATTLE_WAIT:-60}"
    shoot email-11-second-password 2
    xdotool type --delay 80 "second"
    xdotool key Return
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    shoot email-12-second-battle-screen 5
    # The Allied player's set-up ends with GO: the instructions again, clicked inside this time,
    # and the turn file saved for the way back under a name typed (the box comes empty for a
    # turn taken up from a file).
    local before
    before=$(ls -l --time-style=+%s.%N "$second/kestrin/PBEM")
    click 729 562
    shoot email-13-second-instructions 10
    click 400 300
    shoot email-14-second-save-pane 3
    for _ in $(seq 20); do xdotool key BackSpace; done
    xdotool type --delay 80 "Allied turn"
    xdotool key Return
    wait_for_settle 5
    if [ "$(ls -l --time-style=+%s.%N "$second/kestrin/PBEM")" != "$before" ]; then
        echo "the Allied turn file written: $(ls "$second/kestrin/PBEM")"
    else
        echo "no Allied turn file was written" >&2
    fi
    stop_game
}

# A TCP/IP game between two copies on this machine, each on a virtual display of its own: the host
# takes the first shipped battle with the Axis and TCP/IP play and waits with its addresses shown;
# the guest joins 127.0.0.1 from the multiplayer screen and comes to the battle screen with its
# network line and turn timer.
network_pair() {
    local hostData guestData hostX guestX host guest h=:$((94 + offset)) g=:$((95 + offset))
    hostData=$(mktemp -d)
    guestData=$(mktemp -d)
    Xvfb $h -screen 0 800x600x24 >/dev/null 2>&1 &
    hostX=$!
    Xvfb $g -screen 0 800x600x24 >/dev/null 2>&1 &
    guestX=$!
    export SDL_AUDIODRIVER=dummy
    sleep 1
    DISPLAY=$h XDG_DATA_HOME="$hostData" ${KESTRIN_BINARY:-build/release/kestrin} >/dev/null 2>&1 &
    host=$!
    note_started "$host"
    DISPLAY=$g XDG_DATA_HOME="$guestData" ${KESTRIN_BINARY:-build/release/kestrin} >/dev/null 2>&1 &
    guest=$!
    note_started "$guest"
    for d in $h $g; do
        export DISPLAY=$d
        wait_for_pixel 657 218 '#FF(FE|FF)FF' 60
        sleep 1
        click 400 337
    done
    sleep 6
    for d in $h $g; do
        export DISPLAY=$d
        click 400 300
        sleep 1.5
        click 400 300
        sleep 1
    done
    # The host: the first shipped battle, the Axis, TCP/IP play.
    export DISPLAY=$h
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
    export DISPLAY=$g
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
    # The host once the guest has connected, while the guest reads its briefing.
    DISPLAY=$h shoot "network-3-host-connected" 2
    # The guest's briefings (the battle's, then its side's) once the game has come down, then its
    # password once its field shows white, then the battle screen once the 3-D view stands above the loading box.
    shoot "network-4-guest-briefing"
    local page
    for page in 1 2 3; do
        click 634 498
        wait_for_pixel 400 283 '#FF(FE|FF)(F8|FF)' 10 2>/dev/null && break
    done
    shoot "network-4-guest-password" 2
    xdotool type --delay 80 "guest"
    xdotool key Return
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    shoot "network-4-guest-battle-screen" 5
    # The radio chat (the backquote key): a line longer than the chat's width, wrapped on both
    # screens.
    xdotool key grave
    sleep 1
    xdotool type --delay 40 "Guest here: the left flank holds, the bridge is clear, the armour moves up at dawn; wait for the smoke before you cross the open ground"
    shoot "network-4-guest-chat-typed" 1
    xdotool key Return
    shoot "network-4-guest-chat-sent" 2
    export DISPLAY=$h
    shoot "network-5-host-battle-screen"
    # The guest's GO ends its set-up orders: its network line says what it waits for, and the host's
    # that the opponent waits for it.
    export DISPLAY=$g
    click 753 574
    shoot "network-6-guest-orders-sent" 5
    export DISPLAY=$h
    shoot "network-7-host-opponent-waiting" 3
    # The guest leaves first; the host is told that its opponent has quit (an alert with one OK
    # button, which leave_game answers), and leaves too.
    DISPLAY=$g leave_game "$guest" 800 600
    export DISPLAY=$h
    sleep 3
    leave_game "$host" 800 600
    kill "$hostX" "$guestX"
    wait "$hostX" "$guestX" 2>/dev/null || true
    rm -rf "$hostData" "$guestData"
}

# A game against the computer on the first shipped battle, its sound sent by the sound library's
# file output to a WAV file instead of a sound card: GO ends the set-up, GO ends the first orders,
# and the computed minute plays back. Prints the loudness of each second of the output from the
# second GO on, left and right, and fails when no sound placed in the scene (left and right
# differing) was heard.
replay_heard() {
    local folder wav conf start
    folder=$(mktemp -d)
    wav="$folder/output.wav" conf="$folder/alsoft.conf"
    printf '[general]\ndrivers = wave\nfrequency = 22050\nchannels = stereo\nsample-type = int16\nhrtf = false\n[wave]\nfile = %s\n' \
        "$wav" >"$conf"
    export ALSOFT_CONF="$conf"
    start_game 800 600 93
    unset ALSOFT_CONF
    to_main_screen
    choose_battle replay
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    shoot replay-5-set-up 5
    click 753 574
    wait_for_settle 15
    shoot replay-6-orders 2
    start=$(stat -c %s "$wav")
    click 753 574
    sleep "${REPLAY_WAIT:-90}"
    shoot replay-7-played 1
    kill "$game" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$game" 2>/dev/null || true
    local heard=0
    python3 - "$wav" "$start" <<'PY' || heard=1
import array, sys
data = open(sys.argv[1], "rb").read()
start = max(44, int(sys.argv[2]) // 4 * 4)
samples = array.array("h")
samples.frombytes(data[start:start + (len(data) - start) // 4 * 4])
# Interface sounds play the same in both channels; a sound placed in the scene does not.
rate, loudest, placed = 22050, 0, 0
for second in range(len(samples) // (2 * rate)):
    part = samples[second * 2 * rate:(second + 1) * 2 * rate]
    left, right = part[0::2], part[1::2]
    rms = [int((sum(v * v for v in c) / len(c)) ** 0.5) for c in (left, right)]
    peak = max(abs(v) for v in part)
    loudest = max(loudest, peak)
    if rms[0] != rms[1]:
        placed = max(placed, peak)
    if peak > 1:
        print(f"second {second}: left {rms[0]}, right {rms[1]}, peak {peak}")
print(f"replay output: {len(samples) // 2 / rate:.1f} s, loudest sample {loudest}, "
      f"loudest placed in the scene {placed}")
sys.exit(0 if placed > 1000 else 1)
PY
    stop_game
    rm -rf "$folder"
    return $heard
}

# The unit panel in Ostrand Ridge (the third shipped battle) with the Axis, fog of war at its
# default (full): the battle summary and the key help from its button; the next-unit key walks the
# player's units to the first squad (the second unit), whose orders menu and data sheet open; the
# sheet follows the walk to the first tank (the twelfth unit) and is closed to show its face.
panel_faces() {
    start_game 800 600 92
    to_main_screen
    BATTLE="Ostrand Ridge" choose_battle panel
    first_password panel
    shoot panel-7-summary 3
    click 405 527
    shoot panel-8-key-help 3
    click 400 300
    wait_for_settle 3
    xdotool key plus
    shoot panel-9-headquarters 3
    xdotool key plus
    shoot panel-10-squad 3
    # Space opens the orders menu; a click beside it on the panel closes it.
    xdotool key space
    shoot panel-11-orders-menu 3
    click 250 560
    wait_for_settle 3
    xdotool key Return
    shoot panel-12-squad-sheet 3
    local i
    for i in $(seq 3 12); do xdotool key plus; sleep 0.3; done
    shoot panel-13-tank-sheet 3
    xdotool key Return
    shoot panel-14-tank 3
    stop_game
}

# Clicks the sky above the battlefield until no unit is chosen and the control panel shows the
# battle's own buttons (KEY HELP's light letters 384 across and 526 down); false when it never does.
battle_panel() {
    local try
    for try in 1 2 3; do
        [[ "$(pixel 384 526)" =~ ^#E[0-9A-F]{5}$ ]] && return 0
        click $((100 + 50 * try)) 30
        wait_for_settle 3
    done
    [[ "$(pixel 384 526)" =~ ^#E[0-9A-F]{5}$ ]]
}

# Orders given in Ostrand Ridge with the Axis, the computer's men given an experience bonus of +2
# on the battle options. GO ends the set-up; the next-unit key walks the units in their list's
# order, the view following each: the company's headquarters, the first platoon's, then its
# squads. The first squad's orders menu (Space) plots a Move (M) from the cursor, which Space drops,
# then an area fire (T) at a point, given by its click; Enter opens its data sheet. The second squad
# lays a covered arc (C): a click for each end. The second platoon's first squad is split by its
# menu's SPLIT SQUAD row (no letter; the menu stands on the view's bottom edge, the row second from
# the bottom); its half follows it in the walk. The first tank lays a covered arc and the first
# assault gun (two on) plots a Hunt (E). GO runs the minute; once its replay is up, DONE brings the
# next orders, where the split squad's halves, left close together and idle, are one again: the
# previous-unit key walks back to it. With the selection dropped (battle_panel) the panel shows
# the battle's own buttons: SURRENDER and its question's OK end the battle. The report's VIEW
# FIELD shows the finished field, where the next-unit key chooses a unit, Enter opens its sheet and
# its button turns it to the unit's kills; with the selection dropped, Backslash shows the field
# and the panel as the other side saw them (and again as ours). GO brings the report back, CONTINUE the main screen, and the game is left.
orders_menus() {
    start_game 800 600 91
    to_main_screen
    BATTLE="Ostrand Ridge" EXPERIENCE=2 choose_battle orders
    first_password orders
    click 753 574
    wait_for_settle 15
    local i
    for i in 1 2 3; do xdotool key plus; sleep 0.3; done
    wait_for_settle 3
    xdotool key space
    shoot orders-7-squad-menu 3
    xdotool key m
    sleep 0.5
    xdotool mousemove 520 260
    shoot orders-8-move-plotted 3
    xdotool key space
    sleep 0.5
    xdotool key t
    sleep 0.5
    xdotool mousemove 470 190
    shoot orders-9-area-fire 3
    click 470 190
    shoot orders-10-area-fire-given 3
    xdotool key Return
    shoot orders-11-squad-sheet 3
    xdotool key Return
    wait_for_settle 3
    # The second squad's covered arc: the first end, then the second (its text follows the cursor).
    xdotool key plus
    wait_for_settle 3
    xdotool key c
    sleep 0.5
    xdotool mousemove 300 150
    sleep 0.3
    click 300 150
    sleep 0.5
    xdotool mousemove 520 150
    shoot orders-12-squad-arc-second-end 2
    click 520 150
    shoot orders-13-squad-arc 3
    # The second platoon's headquarters, then its first squad, split.
    xdotool key plus
    sleep 0.3
    xdotool key plus
    wait_for_settle 3
    xdotool key space
    shoot orders-14-split-menu 3
    click 380 473
    shoot orders-15-squad-split 3
    # On past the half, the platoon, the third and the heavy weapons to the first tank.
    for i in $(seq 10); do xdotool key plus; sleep 0.3; done
    wait_for_settle 3
    xdotool key Return
    shoot orders-16-tank-sheet 3
    xdotool key Return
    wait_for_settle 3
    xdotool key c
    sleep 0.5
    xdotool mousemove 300 120
    sleep 0.3
    click 300 120
    sleep 0.5
    xdotool mousemove 560 120
    sleep 0.3
    click 560 120
    shoot orders-17-tank-arc 3
    xdotool key plus
    sleep 0.3
    xdotool key plus
    wait_for_settle 3
    xdotool key e
    sleep 0.5
    xdotool mousemove 430 150
    shoot orders-18-hunt-plotted 2
    click 430 150
    shoot orders-19-hunt 3
    # GO: the minute is computed (longer in a slower build), then its replay, whose buttons stand
    # right of the camera's (the rewind's light face 722 across, 532 down), and DONE.
    click 753 574
    wait_for_pixel 722 532 '#E[0-9A-F]{5}' 240 || true
    sleep 3
    shoot orders-20-replay 1
    click 731 590
    wait_for_settle 15
    # Back from the assault gun past the tanks, the heavy weapons, the third and second platoons'
    # squads and headquarters to the squad that was split.
    for i in $(seq 11); do xdotool key minus; sleep 0.3; done
    shoot orders-21-squad-rejoined 3
    battle_panel || echo "a unit stayed chosen: the battle's panel never came" >&2
    click 407 569
    shoot orders-22-surrender-question 3
    click 279 339
    wait_for_settle 10
    shoot orders-23-end-report 3
    # VIEW FIELD: the finished field.
    click 295 577
    wait_for_settle 15
    shoot orders-24-field 3
    xdotool key plus
    wait_for_settle 3
    xdotool key Return
    wait_for_settle 3
    # The sheet's DATA / KILLS button, in its top right corner.
    click 404 33
    shoot orders-25-field-kills 3
    xdotool key Return
    wait_for_settle 3
    battle_panel || echo "a unit stayed chosen: the battle's panel never came" >&2
    xdotool key backslash
    shoot orders-26-field-other-side 3
    xdotool key backslash
    wait_for_settle 5
    # GO on the panel: the report again; CONTINUE: the main screen, its opening picture first.
    click 753 574
    wait_for_settle 10
    shoot orders-27-report-again 3
    click 495 577
    wait_for_settle 10
    click 400 300
    xdotool mousemove 400 475
    shoot orders-28-main-screen 3
    stop_game
}

# The centres of the bright red unit bases in the 3-D view above the control panel (units of a
# side that set up in a red zone), one "x y" a line, from the left.
red_unit_bases() {
    import -window root -crop 800x505+0+0 +repage -depth 8 txt:- 2>/dev/null | python3 -c '
import re, sys
points = []
for line in sys.stdin:
    m = re.match(r"(\d+),(\d+):.*#([0-9A-F]{6})", line)
    if not m:
        continue
    c = int(m.group(3), 16)
    if c >> 16 >= 0xF0 and (c >> 8) & 0xFF < 0x30 and c & 0xFF < 0x30:
        points.append((int(m.group(1)), int(m.group(2))))
clusters = []
for x, y in points:
    for c in clusters:
        if abs(c[0] / c[2] - x) <= 6 and abs(c[1] / c[2] - y) <= 6:
            c[0] += x; c[1] += y; c[2] += 1
            break
    else:
        clusters.append([x, y, 1])
for x, y, n in sorted(clusters):
    print(x // n, y // n)
'
}

# True when the unit panel shows its "SOUND CONTACT" plate (amber letters on a dark plate, centred
# at 204 across and 47 down the panel, which stands 6 pixels into the 90-pixel control panel).
shows_sound_contact() {
    local amber
    amber=$(import -window root -crop 92x16+158+563 +repage -depth 8 txt:- 2>/dev/null |
        grep -c -E '#(F[0-9A-F]|E[8-9A-F])(C[0-9A-F]|D[0-9A-F])[0-9A-F]{2}' || true)
    [ "$amber" -ge 15 ]
}

# The unit panel over an enemy heard but not seen, in Tollen Bridge with the Axis and fog of war at
# its default (full). The battle's generator starts from the clock, so where (and after which
# minute) the enemy is first heard differs from run to run: each minute is played (GO ends the
# orders, the computed minute plays back, its done button brings the next orders phase), then a
# click on open ground clears the selection (its frame would hide a base) and every enemy's red
# base is clicked until the panel shows the sound-contact face, for at most CONTACT_MINUTES (5).
panel_contact() {
    start_game 800 600 91
    to_main_screen
    BATTLE="Tollen Bridge" choose_battle contact
    first_password contact
    click 753 574
    wait_for_settle 15
    shoot contact-7-first-orders 3
    local minute found=0
    for minute in $(seq "${CONTACT_MINUTES:-5}"); do
        click 753 574
        sleep "${REPLAY_WAIT:-75}"
        [ "$minute" = 1 ] && shoot contact-8-minute-played 1
        click 731 590
        wait_for_settle 15
        click 400 420
        shoot "contact-9-orders-after-minute-$minute" 3
        while read -r x y; do
            click "$x" $((y - 3))
            wait_for_settle 3
            if shows_sound_contact; then
                echo "heard enemy at ($x, $y) after minute $minute"
                shoot contact-10-sound-contact 1
                # The view locked on it (a click with Ctrl); at the lowest view level a second
                # click with Ctrl where its frame then stands brings the camera up to it. Then
                # from far off.
                xdotool keydown Control_L
                click "$x" $((y - 3))
                xdotool keyup Control_L
                xdotool key 1
                wait_for_settle 3
                wide_frame 800 600
                read -r x y <<<"$(selected_unit)"
                if [ -n "${y:-}" ]; then
                    xdotool keydown Control_L
                    click "$x" "$y"
                    xdotool keyup Control_L
                fi
                xdotool mousemove 600 60
                shoot contact-11-unidentified-close 3
                xdotool key 4
                shoot contact-12-unidentified-far 3
                found=1
                break
            fi
        done < <(red_unit_bases)
        [ "$found" = 1 ] && break
        click 400 420
    done
    stop_game
    if [ "$found" != 1 ]; then
        echo "no enemy was heard without being seen in ${CONTACT_MINUTES:-5} minutes" >&2
        return 1
    fi
}

# The opening of each of the battles fought by the British: from the list through its briefings
# against the computer to the battle screen's first view.
british_battles() {
    local name shot
    for name in "Calder Lane" "Hollin Forest" "Vessendorf at Night" "Wessel Crossing"; do
        shot=$(echo "$name" | tr 'A-Z ' 'a-z-')
        start_game 800 600 93
        to_main_screen
        BATTLE=$name choose_battle "battle-$shot"
        wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
        shoot "battle-$shot-5-opening-view" 5
        stop_game
    done
}

# The look-book: the same fixed views of every shipped battle at 1024 x 768, to judge the art by
# and to compare one build's pictures with another's. For each battle, with the Axis against the
# computer: the opening view; the overview from the highest view level; the first squad at view
# level 2 with its command tapes, and close up at level 1 (the men's faces and weapons); its
# surroundings at levels 4 and 6 (the village, woods and fields round the set-up); the side's
# first vehicle at level 3 and close up at level 1 (none where the side has none); then GO twice
# and, some seconds into a minute's replay, the firefight at levels 3 and 5: the first minute's, or
# a later one's where the battle's fighting takes longer to meet (each earlier replay cut short by
# DONE and its orders ended by GO). The names are the battle's, then the view's; the night
# battles' names say so. Those replays seldom catch a burst or a burning vehicle close enough to
# see, so a firefight close up taken at a chosen moment follows (lookbook_firefight).
# LOOKBOOK_BATTLES picks some of the battles by name (the file's, spaces as underscores:
# "Brennet_Crossroads Wessel_Crossing"; every shipped battle when unset); LOOKBOOK_REPLAY_WAIT the
# seconds of replay before the firefight shots; LOOKBOOK_MINUTES the minute shown (by battle
# unless set).
lookbook_battle() {
    local battle=$1 name=$2 vehicle=$3 display=$4 minutes=$5 row
    row=$(battle_row "$battle")
    start_game 1024 768 "$display"
    to_main_screen
    # The battles button, the battle's row and Play; the briefing, the side's options and its
    # briefing stand as at 800 x 600, centred on the larger display.
    local ox=112 oy=84
    click 512 643
    wait_for_settle 5
    click 200 $((172 + 24 * (row - 1)))
    wait_for_settle 3
    click 680 706
    wait_for_settle 5
    click $((ox + 634)) $((oy + 498))
    wait_for_settle 5
    click $((ox + 260)) $((oy + 180))
    wait_for_settle 3
    click $((ox + 640)) $((oy + 504))
    wait_for_settle 5
    click $((ox + 634)) $((oy + 498))
    wait_for_drawing 512 150 "${BATTLE_WAIT:-60}"
    shoot "$name-1-opening" 5
    xdotool key 9
    shoot "$name-2-overview" 3
    xdotool key plus
    sleep 0.5
    xdotool key plus
    xdotool key 2
    shoot "$name-3-squad-level-2" 3
    xdotool key 1
    shoot "$name-3-squad-close-level-1" 3
    xdotool key 4
    shoot "$name-4-surroundings-level-4" 3
    xdotool key 6
    shoot "$name-5-surroundings-level-6" 3
    local i
    if [ "$vehicle" -gt 2 ]; then
        for i in $(seq 3 "$vehicle"); do xdotool key plus; sleep 0.3; done
        xdotool key 3
        shoot "$name-6-vehicle-level-3" 3
        xdotool key 1
        shoot "$name-6-vehicle-close-level-1" 3
    else
        echo "$battle: the side has no vehicle on the map at the start" >&2
    fi
    # GO ends the set-up, GO ends the first orders; the computed minute plays back.
    click 770 742
    wait_for_settle 15
    click 770 742
    for i in $(seq 2 "$minutes"); do
        sleep 8
        click 750 758
        wait_for_settle 5
        click 770 742
    done
    sleep "${LOOKBOOK_REPLAY_WAIT:-25}"
    xdotool key 3
    import -window root "$out/$name-7-firefight-level-3.png"
    sleep 4
    xdotool key 5
    import -window root "$out/$name-8-firefight-level-5.png"
    echo "wrote the look-book views of $name"
    stop_game
}

# The row of a battle's first Axis vehicle (or the side's named second) in the walk that "+" takes through the side's units: the
# order in which the battle's source lists them, counting the units set up in the side's zone;
# 0 when the side has no vehicle there.
first_vehicle_row() {
    local source="data/scenarios/$1.txt"
    [ -f "$source" ] || {
        echo 0
        return
    }
    awk -v side="${2:-axis}" 'NR == FNR { if ($1 == "zone" && $2 == side) zone = $3; next }
         /^unit / && $(NF - 1) == "zone" && $NF == zone { ++n; if ($2 == "vehicle") { print n; found = 1; exit } }
         END { if (!found) print 0 }' "$source" "$source"
}

# The firefight close up, the same every run: the test that plays Ostrand Ridge from a fixed seed
# to the first moment of its replay with a burning vehicle, a burst in sight of it and shots in
# flight around the burst draws it with the camera aimed there. KESTRIN_TESTS names the test
# program (default build/rel/tests/kestrin_tests); without one the view is left out.
lookbook_firefight() {
    local tests=${KESTRIN_TESTS:-build/rel/tests/kestrin_tests} folder
    if [ ! -x "$tests" ]; then
        echo "no test program at $tests: the firefight close up is left out" >&2
        return 0
    fi
    tests=$(realpath "$tests")
    folder=$(mktemp -d)
    (cd "$folder" && "$tests" --gtest_filter='FirefightViewTest.*' >/dev/null)
    cp "$folder/firefight.png" "$out/lookbook-Ostrand_Ridge-9-firefight-close-up.png"
    rm -rf "$folder"
    echo "wrote $out/lookbook-Ostrand_Ridge-9-firefight-close-up.png"
}

lookbook() {
    # The minute whose replay shows each battle's firefight: where the first minute's fighting is
    # still far off, a later one, with guns firing and vehicles hit in view.
    local -A minutes=([Ostrand_Ridge]=4)
    local listed wanted name row display=81 battle
    # The shipped battles as the list shows them, spaces as underscores.
    mapfile -t listed < <(shipped_battles | sed 's/ /_/g')
    if [ "${#listed[@]}" = 0 ]; then
        echo "no shipped battles beside the game" >&2
        return 1
    fi
    read -r -a wanted <<<"${LOOKBOOK_BATTLES:-${listed[*]}}"
    for name in "${wanted[@]}"; do
        row=0
        for i in "${!listed[@]}"; do
            [ "${listed[$i],,}" = "${name,,}" ] && row=$((i + 1))
        done
        if [ "$row" = 0 ]; then
            echo "no shipped battle is called $name (there are: ${listed[*]})" >&2
            return 1
        fi
        battle=${listed[$((row - 1))]}
        lookbook_battle "${battle//_/ }" "lookbook-$battle" "$(first_vehicle_row "$battle")" "$display" \
            "${LOOKBOOK_MINUTES:-${minutes[$battle]:-1}}"
        display=$((display + 1))
    done
    lookbook_firefight
}

# A new player's first battle at 800 x 600 and at 1024 x 768 (screens centred on the larger
# display): Brennet Crossroads against the computer as the Allies and as the Axis, the opening view
# of each (the camera over the player's own set-up zone, outlined), "+" to the first unit, then
# Alt+Q and OK, after which the game has ended; the game's processor use is printed for ten seconds
# of the untouched set-up and ten of the quit question standing. Then a saved game cut short after its first 2,000
# bytes, chosen from the list: the damaged-file alert over the main screen.
# The game-selection screen's first listed file, then its Play button: the screen has a layout of
# its own from 1,024 pixels wide; the dialogs after it stand centred.
pick_first_listed() {
    if [ "$1" -ge 1024 ]; then
        click 200 168
        click 676 703
    else
        click 100 165
        click 564 535
    fi
}

first_battle() {
    local width height side plate dx dy display=88 tag
    for size in 800x600 1024x768; do
        width=${size%x*} height=${size#*x}
        dx=$(((width - 800) / 2)) dy=$(((height - 600) / 2))
        for side in allied axis; do
            tag="first-$side-$width"
            plate=540
            [ "$side" = axis ] && plate=260
            start_game "$width" "$height" "$display"
            display=$((display - 1))
            to_main_screen
            click $((400 + dx)) $((475 + dy * 2))
            wait_for_settle 5
            pick_first_listed "$width"
            wait_for_settle 5
            click $((634 + dx)) $((498 + dy))
            wait_for_settle 5
            click $((plate + dx)) $((180 + dy))
            wait_for_settle 5
            click $((640 + dx)) $((504 + dy))
            wait_for_settle 5
            click $((634 + dx)) $((498 + dy))
            wait_for_drawing $((width / 2)) 100 "${BATTLE_WAIT:-60}"
            shoot "$tag-1-opening-view" 5
            echo "$tag: the untouched set-up took $(game_cpu_share 10) of one core over 10 s"
            xdotool key plus
            shoot "$tag-2-first-unit" 5
            xdotool key alt+q
            shoot "$tag-3-quit-question" 3
            echo "$tag: the quit question standing took $(game_cpu_share 10) of one core over 10 s"
            # The alert, 624 by 160, stands in the middle; its OK button 141 pixels in, 104 down.
            click $((width / 2 - 312 + 141 + 40)) $((height / 2 - 80 + 104 + 16))
            for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
            if kill -0 "$game" 2>/dev/null; then
                echo "$tag: OK on the quit question did not end the game" >&2
                shoot "$tag-4-still-running" 1
            else
                echo "$tag: OK on the quit question ended the game"
            fi
            stop_game
        done
    done

    local folder scenario
    folder=$(mktemp -d)
    mkdir -p "$folder/kestrin/Saved Games"
    scenario=$(find "$(dirname "${KESTRIN_BINARY:-build/release/kestrin}")/Scenarios" -name 'Brennet*' | head -1)
    head -c 2000 "$scenario" >"$folder/kestrin/Saved Games/Cut short.qve"
    for size in 800x600 1024x768; do
        width=${size%x*} height=${size#*x}
        dx=$(((width - 800) / 2)) dy=$(((height - 600) / 2))
        cp -r "$folder" "$folder-$width"
        start_game "$width" "$height" "$display" "$folder-$width"
        display=$((display - 1))
        to_main_screen
        click $((400 + dx)) $((475 + dy * 2))
        wait_for_settle 5
        shoot "damaged-save-$width-1-listed" 2
        pick_first_listed "$width"
        shoot "damaged-save-$width-2-alert" 5
        stop_game
    done
    rm -rf "$folder"
}

# A shipped battle against the computer through the real interface, at 800 x 600: the set-up
# ended with GO, the first orders with GO and the minute computed under its progress pane (taken
# while the bar is blue), its replay and the done button, then a surrender with the battle
# panel's SURRENDER button and its question's OK, the end report and its CONTINUE to the main screen
# (which writes the autosave; the screen comes with its opening picture, clicked away), and Alt+Q,
# which there quits at once (a question, were one to come, is answered OK).
battle_to_the_end() {
    start_game 800 600 91
    to_main_screen
    choose_battle battle
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    shoot battle-5-set-up 5
    # GO ends the set-up; the computer sets up its side and the first orders phase begins.
    click 753 574
    wait_for_settle 15
    shoot battle-6-orders 2
    # GO again: the minute is computed under the progress pane, 24 pixels above the control
    # panel, 302 wide, centred; its bar is blue from one pixel inside its left edge (the
    # display's 16-bit blue may read back a step short of full). A minute is computed in about
    # the time one look at the screen takes, so the game is held still while each look is taken
    # and runs only a short slice between two looks (at the lowest priority), until a look finds
    # the bar.
    renice -n 19 -p "$game" >/dev/null
    click 753 574
    kill -STOP "$game"
    local computing=0 colour
    for _ in $(seq 600); do
        kill -CONT "$game"
        sleep 0.03
        kill -STOP "$game"
        colour=$(pixel 251 479)
        if [[ "$colour" =~ ^#0000[EF][0-9A-F]$ ]]; then
            import -window root "$out/battle-7-computing.png"
            echo "wrote $out/battle-7-computing.png"
            computing=1
            break
        fi
    done
    kill -CONT "$game"
    renice -n 0 -p "$game" >/dev/null
    [ "$computing" = 1 ] || echo "the progress pane was never seen" >&2
    sleep 4
    shoot battle-8-replay 1
    # Done with the replay: the next orders phase.
    click 750 590
    wait_for_settle 10
    shoot battle-9-next-orders 2
    # BATTLE_MINUTES fights that many minutes in all before the surrender (default 1): each a GO,
    # its replay a few seconds in, a picture of it, and Done with the replay.
    local minute
    for minute in $(seq 2 "${BATTLE_MINUTES:-1}"); do
        click 753 574
        sleep 6
        wait_for_settle 20
        shoot "battle-9-minute-$minute-replay" 1
        click 750 590
        wait_for_settle 10
    done
    [ "${BATTLE_MINUTES:-1}" -gt 1 ] && shoot battle-9-last-orders 2
    # The surrender question (the panel's SURRENDER), answered OK: the report of the battle comes.
    click 407 569
    shoot battle-10-surrender-question 3
    click 279 339
    wait_for_settle 10
    shoot battle-11-end-report 3
    # CONTINUE: the autosave of the finished battle (the one each GO wrote is replaced), then the
    # main screen.
    local autosave="$data/kestrin/Saved Games/Autosave.qve" before
    before=$(stat -c %Y.%s "$autosave" 2>/dev/null || echo none)
    sleep 1
    click 495 577
    wait_for_settle 10
    # The main screen comes whole, as at the start: its opening picture first, clicked away.
    shoot battle-12-main-screen-opening 3
    click 400 300
    xdotool mousemove 400 475
    shoot battle-13-main-screen 3
    if [ -f "$autosave" ] && [ "$(stat -c %Y.%s "$autosave")" != "$before" ]; then
        echo "autosave of the finished battle written: $(stat -c %s "$autosave") bytes"
    else
        echo "CONTINUE wrote no autosave" >&2
    fi
    # Alt+Q: with no battle left to lose the game ends without asking; were the question to
    # come, OK answers it.
    xdotool key alt+q
    # The game plays its leaving sound before it ends.
    for _ in $(seq 80); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$game" 2>/dev/null; then
        shoot battle-14-quit-question 3
        click 279 339
    fi
    for _ in $(seq 60); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
    local quit=0
    if kill -0 "$game" 2>/dev/null; then
        echo "the game did not quit" >&2
        quit=1
    else
        echo "the game quit"
    fi
    stop_game
    return $quit
}

# The end report shown again: Merrow Wood by Night against the computer at 800 x 600, its set-up
# ended with GO and the battle ended at once by a surrender (the panel's SURRENDER and its
# question's OK); the report's VIEW FIELD shows the finished field, GO on its panel brings the
# report back in front of it, and the report's CONTINUE leads to the main screen.
report_again() {
    start_game 800 600 90
    to_main_screen
    BATTLE="Merrow Wood by Night" choose_battle again
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    click 753 574
    wait_for_settle 15
    shoot again-5-orders 2
    click 407 569
    shoot again-6-surrender-question 3
    click 279 339
    wait_for_settle 10
    shoot again-7-end-report 3
    # VIEW FIELD, 200 pixels left of CONTINUE: the field with its panel ("TURN -- / 15").
    click 295 577
    wait_for_settle 15
    shoot again-8-field 3
    # GO on the panel: the report again, and it takes the clicks.
    click 753 574
    wait_for_settle 10
    shoot again-9-report-again 3
    local shown=0
    [ "$(pixel 400 300)" != '#000000' ] && shown=1
    [ "$shown" = 1 ] || echo "the report did not come back" >&2
    click 495 577
    wait_for_settle 10
    shoot again-10-main-screen-opening 3
    click 400 300
    xdotool mousemove 400 475
    shoot again-11-main-screen 3
    stop_game
    [ "$shown" = 1 ]
}

# The Drummond Road, the operation, for the Allies against the computer at 800 x 600: the list's
# OPERATIONS, the operation's general briefing, the side's plate, the side's own briefing, its
# first battle (set-up, GO), every turn's GO and the replay's DONE to the battle's report, NEXT
# BATTLE, and the second battle's set-up with its own light and the briefing again from the panel.
operation_battles() {
    start_game 800 600 89
    to_main_screen
    click 400 475
    wait_for_settle 5
    click 670 112
    wait_for_settle 3
    click 100 143
    shoot operation-1-listed 2
    click 564 535
    shoot operation-2-general-briefing 3
    click 634 498
    wait_for_settle 5
    shoot operation-3-sides 2
    click 540 180
    wait_for_settle 5
    click 640 504
    shoot operation-4-side-briefing 3
    click 634 498
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    shoot operation-5-first-battle 5
    click 753 574
    wait_for_settle 15
    local turn
    for turn in $(seq 12); do
        click 753 574
        sleep 10
        wait_for_settle 20
        [ "$turn" = 1 ] && shoot operation-6-first-replay 1
        click 750 590
        sleep 2
        wait_for_settle 10
    done
    shoot operation-7-first-report 3
    # NEXT BATTLE, centred on the report: the second battle's briefing opens first, as the
    # first battle's did.
    click 400 572
    wait_for_settle 20
    shoot operation-8-second-briefing 5
    # Its NEXT page, and back.
    click 630 386
    shoot operation-8-second-briefing-next 3
    click 630 335
    wait_for_settle 3
    # Its DONE: the second battle's set-up, with the reinforcements' notice over it, answered OK.
    click 634 498
    wait_for_settle 10
    shoot operation-9-second-battle 3
    click 400 340
    wait_for_settle 5
    shoot operation-10-second-set-up 3
    stop_game
}

# The game on a wide desktop (WIDE_SCREEN, 1920x1080 by default): the largest 4:3 mode that fits
# (1,280 x 960 there) is scaled up to the desktop's height and centred. Sets the frame size fw, fh
# and the scale and margins that turn a frame point into a screen point.
wide_frame() {
    local width=$1 height=$2 size
    fw=0 fh=0
    for size in 640x480 800x600 1024x768 1152x864 1280x960 1600x1200; do
        if [ "${size%x*}" -le "$width" ] && [ "${size#*x}" -le "$height" ]; then
            fw=${size%x*} fh=${size#*x}
        fi
    done
    # Scale in thousandths, the smaller of the two ratios; the frame is centred.
    fscale=$((width * 1000 / fw))
    [ $((height * 1000 / fh)) -lt "$fscale" ] && fscale=$((height * 1000 / fh))
    fleft=$(((width - fw * fscale / 1000) / 2)) ftop=$(((height - fh * fscale / 1000) / 2))
}

# A frame point as a screen point; a left or a right click there.
frame_point() { echo $((fleft + $1 * fscale / 1000)) $((ftop + $2 * fscale / 1000)); }
fclick() { xdotool mousemove $(frame_point "$1" "$2") click 1; }
frclick() { xdotool mousemove $(frame_point "$1" "$2") click 3; }
fmove() { xdotool mousemove $(frame_point "$1" "$2"); }

# The frame point of the selected unit: the middle of its yellow selection frame, found on the
# screen above the control panel; empty when there is none.
selected_unit() {
    import -window root -depth 8 txt:- 2>/dev/null | python3 -c '
import re, sys
left, top, scale, bottom = (int(a) for a in sys.argv[1:5])
xs, ys = [], []
for line in sys.stdin:
    m = re.match(r"(\d+),(\d+):.*#([0-9A-F]{6})", line)
    if not m:
        continue
    x, y, c = int(m.group(1)), int(m.group(2)), int(m.group(3), 16)
    if y >= bottom:
        continue
    if c >> 16 >= 0xF0 and (c >> 8) & 0xFF >= 0xF0 and c & 0xFF <= 0x60:
        xs.append(x); ys.append(y)
if xs:
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    print(int((cx - left) * 1000 / scale), int((cy - top) * 1000 / scale))
' "$fleft" "$ftop" "$fscale" $((ftop + (fh - 90) * fscale / 1000))
}

# Orders at a wide desktop, as a player gives them: Merrow Wood by Night for the Allies and Calder
# Lane for the Axis against the computer, the set-up ended with GO, the walk to a squad with "+",
# its orders menu by a right press on it (taken), an Assault path chosen there by its letter, and
# the next squads' Assault, Fast and Sneak paths from the letters alone, the pointer resting on the
# squad (a right press between the two points of a path), each path taken once it stands; in
# Calder Lane first the menu of the walk's first unit. Frame coordinates are those of the mode the
# desktop takes.
wide_orders() {
    local size=${WIDE_SCREEN:-1920x1080} width height panel battle row side plate tag unit ux uy
    width=${size%x*} height=${size#*x}
    wide_frame "$width" "$height"
    panel=$((fh - 90))
    for battle in "Merrow Wood by Night" "Calder Lane"; do
        row=$(battle_row "$battle")
        side=allied plate=540
        [ "$battle" = "Calder Lane" ] && side=axis plate=260
        tag="wide-${battle// /_}"
        start_game "$width" "$height" 79
        # The display test's ACCEPT, then the start picture and the opening window clicked away.
        wait_for_drawing $((width / 2)) $((height / 2)) 60
        fclick $((fw / 2)) $((fh / 2 + 36))
        sleep 5.5
        fclick $((fw / 2)) $((fh / 2))
        wait_for_settle 3
        fclick $((fw / 2)) $((fh / 2))
        wait_for_settle 3
        # The main screen's art stands 768 high in the middle of the frame: its battles button,
        # the battle's row of the list (centred as the art is) and PLAY.
        local art=$(((fh - 768) / 2))
        fclick $((fw / 2)) $((art + 768 - 135))
        wait_for_settle 5
        fclick 320 $((art + 143 + 24 * row))
        fclick 804 $((art + 702))
        wait_for_settle 5
        # The briefing, the side's plate, the play mode and the side's briefing stand as at
        # 800 x 600, centred.
        local dx=$(((fw - 800) / 2)) dy=$(((fh - 600) / 2))
        fclick $((634 + dx)) $((498 + dy))
        wait_for_settle 5
        fclick $((plate + dx)) $((180 + dy))
        wait_for_settle 5
        fclick $((640 + dx)) $((504 + dy))
        wait_for_settle 5
        fclick $((634 + dx)) $((498 + dy))
        wait_for_drawing $((width / 2)) $((height / 8)) "${BATTLE_WAIT:-60}"
        shoot "$tag-1-set-up" 5
        # GO stands 773 across and 60 down the control panel.
        fclick 773 $((panel + 60))
        wait_for_settle 15
        if [ "$battle" = "Calder Lane" ]; then
            # The first unit of the walk, the company headquarters: its menu where it stands.
            xdotool key plus
            wait_for_settle 3
            read -r ux uy <<<"$(selected_unit)"
            if [ -n "${ux:-}" ]; then
                frclick "$ux" "$uy"
                shoot "$tag-2-first-unit-menu" 2
                fclick 100 100
                wait_for_settle 3
            fi
        fi
        # A squad of the walk: its menu by a right press (it stands on the control panel's top edge
        # when it would reach below it), then Assault by its letter, the pointer still on the squad.
        xdotool key plus
        sleep 0.5
        xdotool key plus
        sleep 0.5
        [ "$battle" = "Calder Lane" ] || { xdotool key plus; sleep 0.5; }
        wait_for_settle 3
        read -r ux uy <<<"$(selected_unit)"
        if [ -z "${ux:-}" ]; then
            echo "$battle: no squad was selected" >&2
            stop_game
            continue
        fi
        frclick "$ux" "$uy"
        shoot "$tag-4-squad-menu" 2
        xdotool key a
        sleep 0.5
        fmove $((ux + 60)) $((uy - 240))
        sleep 0.5
        fclick $((ux + 60)) $((uy - 240))
        fmove 100 100
        shoot "$tag-5-assault-from-the-menu" 2
        local letter name
        for letter in a f s; do
            case $letter in a) name=assault ;; f) name=fast ;; s) name=sneak ;; esac
            xdotool key plus
            wait_for_settle 3
            read -r ux uy <<<"$(selected_unit)"
            [ -n "${ux:-}" ] || continue
            fmove "$ux" "$uy"
            xdotool key "$letter"
            sleep 0.5
            frclick $((ux - 40)) $((uy - 120))
            sleep 0.5
            fmove $((ux - 100)) $((uy - 260))
            sleep 0.5
            fclick $((ux - 100)) $((uy - 260))
            fmove 100 100
            shoot "$tag-6-$name-from-its-letter" 2
        done
        stop_game
    done
}

# The game's frame on a screen of the size given (BRIEF_SIZES, "800x600 1920x1080" by default):
# to the main screen, the battles list (OPERATIONS for an operation), the row of the battle named
# and PLAY. Frame coordinates as in wide_orders; 800 x 600 is its own frame.
open_from_list() {
    local width=$1 height=$2 display=$3 battle=$4 operation=${5:-} row art dx dy
    wide_frame "$width" "$height"
    start_game "$width" "$height" "$display"
    wait_for_drawing $((width / 2)) $((height / 2)) 60
    fclick $((fw / 2)) $((fh / 2 + 36))
    sleep 5.5
    fclick $((fw / 2)) $((fh / 2))
    wait_for_settle 3
    fclick $((fw / 2)) $((fh / 2))
    wait_for_settle 3
    if [ "$fw" -lt 1024 ]; then
        fclick 400 475
        wait_for_settle 5
        if [ -n "$operation" ]; then
            fclick 670 112
            wait_for_settle 3
            fclick 100 143
        else
            row=$(battle_row "$battle")
            fclick 100 $((141 + 24 * row))
        fi
        fclick 564 535
    else
        art=$(((fh - 768) / 2))
        fclick $((fw / 2)) $((art + 768 - 135))
        wait_for_settle 5
        if [ -n "$operation" ]; then
            fclick $((fw / 2 + 270)) $((art + 111))
            wait_for_settle 3
            fclick 320 $((art + 143))
        else
            row=$(battle_row "$battle")
            fclick 320 $((art + 143 + 24 * row))
        fi
        fclick 804 $((art + 702))
    fi
    wait_for_settle 5
}

# Every page of the briefing standing: a picture of each, NEXT between them, until a page is
# the same as the one before (the last). dx, dy: the 800 x 600 dialogs' place in the frame.
briefing_pages() {
    local name=$1 page=1 before="" now
    while [ "$page" -le 6 ]; do
        wait_for_settle 3
        now=$(import -window root -depth 8 rgb:- 2>/dev/null | md5sum)
        [ "$now" = "$before" ] && break
        import -window root "$out/$name-page-$page.png"
        echo "wrote $out/$name-page-$page.png"
        before=$now
        fclick $((630 + dx)) $((386 + dy))
        fmove 5 5
        page=$((page + 1))
    done
}

# Every shipped briefing at each size of BRIEF_SIZES: for each battle and the operation, as the
# Axis the general briefing's pages, and for each side that side's own pages (the side's plate,
# the play mode's OK, then the side's briefing). With BRIEF_SETUP the Axis side of the battles named there
# (spaces as underscores) goes on to its set-up: the opening view, then "+" through the side's
# units with a picture of the control panel for each.
briefing_shots() {
    local size width height battle side plate tag display=70 names op
    mapfile -t names < <(shipped_battles)
    names+=("@The Drummond Road")
    # BRIEF_BATTLES: some of them only, by name, spaces as underscores.
    if [ -n "${BRIEF_BATTLES:-}" ]; then
        local kept=() name
        for name in "${names[@]}"; do
            [[ " $BRIEF_BATTLES " == *" $(echo "${name#@}" | tr ' ' _) "* ]] && kept+=("$name")
        done
        names=("${kept[@]}")
    fi
    for size in ${BRIEF_SIZES:-800x600 1920x1080}; do
        width=${size%x*} height=${size#*x}
        for battle in "${names[@]}"; do
            op=""
            [ "${battle:0:1}" = "@" ] && op=1 battle=${battle:1}
            for side in axis allied; do
                plate=260
                [ "$side" = allied ] && plate=540
                tag="briefing-$width-${battle// /_}"
                open_from_list "$width" "$height" "$display" "$battle" "$op"
                dx=$(((fw - 800) / 2)) dy=$(((fh - 600) / 2))
                [ "$side" = axis ] && briefing_pages "$tag-general"
                fclick $((634 + dx)) $((498 + dy))
                wait_for_settle 5
                fclick $((plate + dx)) $((180 + dy))
                wait_for_settle 5
                fclick $((640 + dx)) $((504 + dy))
                wait_for_settle 5
                briefing_pages "$tag-$side"
                if [ "$side" = axis ] && [[ " ${BRIEF_SETUP:-} " == *" ${battle// /_} "* ]]; then
                    fclick $((634 + dx)) $((498 + dy))
                    wait_for_drawing $((width / 2)) $((height / 8)) "${BATTLE_WAIT:-60}"
                    shoot "setup-$width-${battle// /_}-opening" 5
                    local unit
                    for unit in $(seq 1 "${SETUP_UNITS:-20}"); do
                        xdotool key plus
                        wait_for_settle 3
                        import -window root -crop "${width}x$((90 * fscale / 1000 + 2))+0+$((ftop + (fh - 90) * fscale / 1000 - 1))" +repage \
                            "$out/setup-$width-${battle// /_}-unit-$(printf %02d "$unit").png"
                    done
                    echo "wrote the set-up panels of $battle"
                fi
                stop_game
            done
        done
    done
}

# A knocked-out Churchill with its crew aboard on its panel: the test program writes Calder Lane
# for the British, the set-up over and the first Churchill put out of action with its crew still in
# it, as a saved game; the game at 800 x 600 takes it up from the top of the list and "+" walks the
# side's units to the Churchill (the British side's first vehicle in the battle's source), with a
# picture of the screen there. KESTRIN_TESTS names the checking test program.
abandoned_panel() {
    local tests=${KESTRIN_TESTS:-build/check/tests/kestrin_tests} folder walk i
    walk=$(first_vehicle_row Calder_Lane allied)
    folder=$(mktemp -d)
    mkdir -p "$folder/kestrin/Saved Games"
    KESTRIN_ABANDONED_OUT="$folder/kestrin/Saved Games/Calder Lane abandoned.qve" \
        "$tests" --gtest_filter='ScreenshotSavedGamesTest.*' >/dev/null 2>&1 || {
        echo "the test program wrote no saved game" >&2
        return 1
    }
    start_game 800 600 86 "$folder"
    to_main_screen
    click 400 475
    wait_for_settle 5
    click 100 165
    shoot abandoned-1-selection 2
    click 564 535
    shoot abandoned-2-loaded 5
    # Whatever stands before the battle screen (a briefing's DONE, the play mode's OK) is passed.
    for _ in 1 2 3; do
        [ "$(pixel 400 100)" != '#000000' ] && [ "$(pixel 20 560)" != '#000000' ] && break
        click 634 498
        wait_for_settle 5
    done
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    shoot abandoned-3-battle-screen 5
    for i in $(seq 1 "$walk"); do
        xdotool key plus
        sleep 0.4
    done
    shoot abandoned-4-churchill 3
    stop_game
}

# The same standing trees before a save and after its load: Calder Lane for the British against
# the computer at 800 x 600, the set-up ended with GO, "+" to the side's first Churchill, Space and
# T for its area fire at TREES_TARGET (a screen point on a wood), then TREES_MINUTES minutes (3 by
# default) each a GO, a few seconds of its replay and DONE. The screen is taken, the game saved with Alt+S as "A shelled wood" and left; a second run
# on the same data folder takes the saved game up from the top of the list, and the screen is
# taken again with the camera the save kept.
trees_after_load() {
    local target=${TREES_TARGET:-400 62} tx ty minute i folder
    read -r tx ty <<<"$target"
    open_from_list 800 600 85 "Calder Lane"
    click 634 498
    wait_for_settle 5
    click 540 180
    wait_for_settle 5
    click 640 504
    wait_for_settle 5
    click 634 498
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    shoot trees-1-set-up 5
    click 753 574
    wait_for_settle 15
    for i in $(seq 1 "$(first_vehicle_row Calder_Lane allied)"); do
        xdotool key plus
        sleep 0.3
    done
    shoot trees-2-churchill 3
    # The warning labels (G) over the tanks and men in view, on and off again.
    xdotool key G
    shoot trees-2-warning-labels 2
    xdotool key G
    wait_for_settle 3
    xdotool key space
    sleep 0.5
    xdotool key t
    sleep 0.5
    xdotool mousemove "$tx" "$ty"
    shoot trees-3-fire-line 3
    click "$tx" "$ty"
    xdotool mousemove 400 20
    wait_for_settle 3
    for minute in $(seq 1 "${TREES_MINUTES:-3}"); do
        click 753 574
        sleep 12
        wait_for_settle 20
        shoot "trees-4-minute-$minute-replay" 1
        click 750 590
        wait_for_settle 10
    done
    # A click on open ground clears the selection, so that no line stands over the wood.
    click 400 420
    shoot trees-5-before-save 3
    xdotool key alt+s
    wait_for_settle 3
    for _ in $(seq 40); do xdotool key BackSpace; done
    xdotool type --delay 80 "A shelled wood"
    xdotool key Return
    wait_for_settle 3
    folder=$data
    stop_game keep
    start_game 800 600 84 "$folder" saved-display
    to_main_screen
    click 400 475
    wait_for_settle 5
    click 100 165
    shoot trees-6-selection 2
    click 564 535
    wait_for_settle 5
    for _ in 1 2 3; do
        [ "$(pixel 20 560)" != '#000000' ] && break
        click 634 498
        wait_for_settle 5
    done
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    click 400 420
    shoot trees-7-after-load 5
    # The first British squad (the third unit of the walk) seen from the lowest view level: the
    # level first, as the walk sets the camera beside the unit at the level it finds.
    xdotool key 1
    for i in 1 2 3; do
        xdotool key plus
        sleep 0.4
    done
    shoot trees-10-british-squad-lowest-view 3
    stop_game
    # The wood the shells went into, from both: the pixels that differ are counted.
    local crop=${TREES_CROP:-800x110+0+0}
    convert "$out/trees-5-before-save.png" -crop "$crop" +repage "$out/trees-8-crop-before-save.png"
    convert "$out/trees-7-after-load.png" -crop "$crop" +repage "$out/trees-9-crop-after-load.png"
    echo "pixels that differ in the crop: $(compare -metric AE "$out/trees-8-crop-before-save.png" \
        "$out/trees-9-crop-after-load.png" null: 2>&1)"
}

# A new player's view at each of VIEW_SIZES (default 1024x768 and 1920x1080, where the frame is
# scaled): the game-selection list with the quick-battle row highlighted; the first battle (Brennet
# Crossroads) for the Allies, its set-up ended with GO; the pointer resting at the screen's top
# edge, three pictures a second apart, each further ahead; the next unit ("+") in the middle of the
# view; then a surrender (SURRENDER and OK), the report's CONTINUE and the main screen's opening
# window.
view_checks() {
    local size width height tag art dx dy panel x y second display=86
    for size in ${VIEW_SIZES:-1024x768 1920x1080}; do
        width=${size%x*} height=${size#*x}
        tag="view-$width"
        wide_frame "$width" "$height"
        art=$(((fh - 768) / 2)) dx=$(((fw - 800) / 2)) dy=$(((fh - 600) / 2)) panel=$((fh - 90))
        start_game "$width" "$height" "$display"
        display=$((display - 1))
        wait_for_drawing $((width / 2)) $((height / 2)) 60
        fclick $((fw / 2)) $((fh / 2 + 36))
        sleep 5.5
        fclick $((fw / 2)) $((fh / 2))
        wait_for_settle 3
        fclick $((fw / 2)) $((fh / 2))
        wait_for_settle 3
        # The battles button; the list, centred with the art, its quick-battle row 144 down.
        fclick $((fw / 2)) $((art + 768 - 135))
        wait_for_settle 5
        fclick $((fw / 2 - 312)) $((art + 144))
        shoot "$tag-1-quick-battle-row" 2
        fclick $((fw / 2 - 312)) $((art + 168))
        fclick $((fw / 2 + 164)) $((art + 702))
        wait_for_settle 5
        # The briefing, the Allied plate, the play mode and the side's briefing, centred as at
        # 800 x 600.
        fclick $((634 + dx)) $((498 + dy))
        wait_for_settle 5
        fclick $((540 + dx)) $((180 + dy))
        wait_for_settle 5
        fclick $((640 + dx)) $((504 + dy))
        wait_for_settle 5
        fclick $((634 + dx)) $((498 + dy))
        wait_for_drawing $((width / 2)) $((height / 8)) "${BATTLE_WAIT:-60}"
        shoot "$tag-2-set-up" 5
        # GO, 773 across and 60 down the control panel: the orders.
        fclick 773 $((panel + 60))
        wait_for_settle 15
        shoot "$tag-3-orders" 2
        # The pointer resting at the screen's own top edge: a picture each second.
        read -r x y < <(frame_point $((fw / 2)) $((fh / 3)))
        xdotool mousemove "$x" 0
        for second in 0 1 2; do
            sleep 1
            import -window root "$out/$tag-4-top-edge-$second.png"
            echo "wrote $out/$tag-4-top-edge-$second.png"
        done
        xdotool mousemove "$x" "$y"
        for second in 1 2; do
            echo "$tag: pixels that differ between seconds $((second - 1)) and $second:" \
                "$(compare -metric AE "$out/$tag-4-top-edge-$((second - 1)).png" \
                    "$out/$tag-4-top-edge-$second.png" null: 2>&1)"
        done
        # The next unit, and the one after it.
        xdotool key plus
        shoot "$tag-5-next-unit" 3
        xdotool key plus
        shoot "$tag-6-unit-after" 3
        # A click on the sky lets the unit go and the panel shows the battle again; then
        # SURRENDER, 406 across and 59 down the panel; the question's OK; the report's CONTINUE:
        # the main screen's opening window.
        fclick $((fw / 2)) 20
        wait_for_settle 3
        fclick 406 $((panel + 59))
        wait_for_settle 3
        fclick $((fw / 2 - 121)) $((fh / 2 + 39))
        wait_for_settle 10
        shoot "$tag-7-end-report" 3
        fclick $((495 + dx)) $((577 + dy))
        wait_for_settle 10
        shoot "$tag-8-opening-window" 3
        stop_game
    done
}

# A battle in the snow at WINTER_SIZE (1280x1024 by default): Hollin Forest for the Axis, from the
# battles list through its briefings to the set-up (the panel's field, weather and ground pictures
# below the snow), the view over the fields west of the forest from view level 6, then "+" to a
# tank standing in the open snow (WINTER_UNIT_ROW, the fifteenth unit of the Axis's zone: a
# Panther south of the road): the panel's terrain box under it.
winter_battle() {
    local size=${WINTER_SIZE:-1280x1024} width height art dx dy row vehicle=${WINTER_UNIT_ROW:-15} i tag=winter
    width=${size%x*} height=${size#*x}
    wide_frame "$width" "$height"
    art=$(((fh - 768) / 2)) dx=$(((fw - 800) / 2)) dy=$(((fh - 600) / 2))
    row=$(battle_row "Hollin Forest")
    start_game "$width" "$height" 84
    wait_for_drawing $((width / 2)) $((height / 2)) 60
    fclick $((fw / 2)) $((fh / 2 + 36))
    sleep 5.5
    fclick $((fw / 2)) $((fh / 2))
    wait_for_settle 3
    fclick $((fw / 2)) $((fh / 2))
    wait_for_settle 3
    # The battles button; the list's first battle 168 down, a row every 24 pixels; Play.
    fclick $((fw / 2)) $((art + 768 - 135))
    wait_for_settle 5
    fclick $((fw / 2 - 312)) $((art + 168 + 24 * (row - 1)))
    wait_for_settle 3
    fclick $((fw / 2 + 164)) $((art + 702))
    wait_for_settle 5
    # The briefing, the Axis plate, the play mode and the side's briefing, centred as at 800 x 600.
    fclick $((634 + dx)) $((498 + dy))
    wait_for_settle 5
    fclick $((260 + dx)) $((180 + dy))
    wait_for_settle 5
    fclick $((640 + dx)) $((504 + dy))
    wait_for_settle 5
    fclick $((634 + dx)) $((498 + dy))
    wait_for_drawing $((width / 2)) $((height / 8)) "${BATTLE_WAIT:-60}"
    shoot "$tag-1-set-up" 5
    xdotool key 6
    shoot "$tag-2-fields-level-6" 3
    for i in $(seq 1 "$vehicle"); do
        xdotool key plus
        sleep 0.3
    done
    xdotool key 3
    shoot "$tag-3-tank-level-3" 3
    stop_game
}

# The box a window opened over the screen stands in: "left top width height" of what differs
# between the two pictures named (taken while the scene stands still).
changed_box() {
    convert "$1" "$2" -compose difference -composite -colorspace gray -threshold 8% -format '%@' info: 2>/dev/null |
        sed 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\3 \4 \1 \2/'
}

# The battle screen's own controls, as a player uses them, in Ostrand Ridge for the Allies (the
# American armoured infantry beside its half-tracks) at 800 x 600. The general briefing's NEXT
# and PREVIOUS; on the battle options a play balance other than Normal (the fourth pop-up, its
# list opening with the chosen row on it, 15 pixels a row), whose notice comes over the set-up
# and is answered OK; the pointer on the battle summary's weather pictures. GO ends the set-up.
# Every option key is pressed and brought back: the toggles twice (with the orbiting view point
# on, the camera turns round its point), the cycles round to their start, the camera angle up
# and down and the zoom out and in; the warning labels are taken while they stand. The window is
# taken away and given back (unmapped and mapped: the game is minimised and restored) and given
# the input focus again. At the lowest view level the walk ("+", riders counted) goes to
# CONTROLS_SQUAD (16: the squad beside the second half-track), which hides by its Hide key; its
# orders refuse a key they have no row for (a beep); its menu (Space) is clicked on its frame
# above the rows and closed; a Move waypoint is plotted and its marker pressed. A band drawn
# with Shift over the view adds the units in it to a group (the squad stays chosen, unmarked),
# whose menu's button-up row (Z), which the squad refuses, goes to the last marked vehicle. A
# click with Ctrl on open ground moves the camera there; the company's headquarters
# (CONTROLS_HEADQUARTERS, 10) is double-clicked with its whole command. The walk then goes to
# CONTROLS_SMOKE (1: the first tank, whose 75 mm gun carries smoke rounds), which fires at an
# area by its I row (the row whose flag the round choice reads for smoke), and GO plays the
# minute: its replay is taken twice while the rounds land.
controls_run() {
    local row i key count window left top
    row=$(battle_row "Ostrand Ridge")
    start_game 800 600 83
    to_main_screen
    click 400 475
    wait_for_settle 5
    click 100 $((141 + 24 * row))
    click 564 535
    wait_for_settle 5
    click 630 386
    shoot controls-1-briefing-next 3
    click 630 335
    wait_for_settle 3
    click 634 498
    wait_for_settle 5
    click 440 420
    shoot controls-2-balance-list 2
    click 440 405
    shoot controls-3-battle-options 2
    click 540 180
    wait_for_settle 5
    click 640 504
    wait_for_settle 5
    click 634 498
    wait_for_drawing 400 100 "${BATTLE_WAIT:-60}"
    shoot controls-4-balance-notice 5
    # The notice's one OK, in the middle 40 below; then no unit chosen.
    click 400 340
    wait_for_settle 5
    battle_panel || echo "a unit stayed chosen: the battle's panel never came" >&2
    # The battle summary's weather pictures (135 to 223 across the unit panel) under the
    # pointer: their conditions in words.
    xdotool mousemove 180 545
    shoot controls-5-weather-hover 2
    xdotool mousemove 600 60
    click 753 574
    wait_for_settle 15
    shoot controls-5-orders 2
    for key in B E J O V F R G L D M U Q; do
        xdotool key "$key"
        sleep 0.5
        case $key in
        B) shoot controls-6-option-message 1 ;;
        J)
            for i in 1 2 3; do xdotool key comma; sleep 0.2; done
            shoot controls-7-orbiting 1
            for i in 1 2 3; do xdotool key period; sleep 0.2; done
            ;;
        G) shoot controls-8-warning-labels 2 ;;
        esac
        xdotool key "$key"
        sleep 0.5
    done
    for key in X:3 K:3 P:4 S:3 I:3 W:4 H:5 C:5 T:5 N:5; do
        count=${key#*:}
        for i in $(seq "$count"); do
            xdotool key "${key%:*}"
            sleep 0.4
        done
    done
    xdotool key A
    sleep 0.4
    xdotool key Z
    sleep 0.4
    xdotool key bracketright
    sleep 0.4
    xdotool key bracketleft
    shoot controls-9-options-back 2
    window=$(xdotool search --pid "$game" 2>/dev/null | head -1 || true)
    if [ -n "$window" ]; then
        xdotool windowunmap "$window"
        sleep 2
        xdotool windowmap --sync "$window"
        # The keys go where the input focus is, which the unmapped window lost.
        xdotool windowfocus --sync "$window"
        shoot controls-10-window-back 5
    else
        echo "the game's window was not found" >&2
    fi
    # The lowest view level first: the walk then sets the camera beside the unit at that level.
    xdotool key 1
    for i in $(seq "${CONTROLS_SQUAD:-16}"); do
        xdotool key plus
        sleep 0.4
    done
    shoot controls-11-squad-lowest-view 3
    xdotool key h
    shoot controls-12-squad-hidden 3
    xdotool key 4
    wait_for_settle 3
    # A key the squad's orders have no row for (Z: buttoning up) is refused with a beep.
    xdotool key z
    wait_for_settle 3
    import -window root "$out/controls-13-before-menu.png"
    xdotool key space
    shoot controls-13-squad-menu 3
    read -r left top _ _ <<<"$(changed_box "$out/controls-13-before-menu.png" "$out/controls-13-squad-menu.png")"
    if [ -n "${top:-}" ]; then
        click $((left + 80)) $((top + 6))
        shoot controls-14-menu-frame-clicked 2
    else
        echo "the squad's menu was not found" >&2
    fi
    xdotool key Escape
    wait_for_settle 3
    xdotool key m
    sleep 0.5
    xdotool mousemove 430 200
    sleep 0.3
    click 430 200
    sleep 0.5
    # Nothing more before the press: an orders menu opened now (Space) would take the press, which
    # only closes a menu.
    xdotool mousemove 600 60
    wait_for_settle 3
    # The marker is a small white block at the path's end: the middle of its white pixels near
    # the point clicked.
    read -r left top <<<"$(import -window root -crop 40x40+410+180 +repage -depth 8 txt:- 2>/dev/null | python3 -c '
import re, sys
xs, ys = [], []
for line in sys.stdin:
    m = re.match(r"(\d+),(\d+):.*#([0-9A-F]{6})", line)
    if m and all(int(m.group(3)[i:i + 2], 16) >= 0xD8 for i in (0, 2, 4)):
        xs.append(int(m.group(1))); ys.append(int(m.group(2)))
if xs:
    print(410 + (min(xs) + max(xs)) // 2, 180 + (min(ys) + max(ys)) // 2)
')"
    # Held pressed, the waypoint is picked (and would follow the pointer); the release lets it go.
    xdotool mousemove "${left:-430}" "${top:-198}" mousedown 1
    sleep 2
    import -window root "$out/controls-15-waypoint-marker.png"
    echo "wrote $out/controls-15-waypoint-marker.png"
    xdotool mouseup 1
    xdotool mousemove 600 60
    wait_for_settle 3
    # The band with Shift, from the sky's corner across the view.
    xdotool keydown Shift_L
    xdotool mousemove 4 4 mousedown 1
    for i in 1 2 3 4 5 6; do
        xdotool mousemove $((4 + 130 * i)) $((4 + 82 * i))
        sleep 0.3
    done
    sleep 1
    xdotool mouseup 1
    xdotool keyup Shift_L
    shoot controls-16-shift-band 3
    xdotool key space
    shoot controls-17-group-menu 3
    xdotool key z
    shoot controls-18-group-buttoned-up 3
    # A click with Ctrl on open ground: the camera jumps there.
    xdotool keydown Control_L
    click 200 120
    xdotool keyup Control_L
    wait_for_settle 3
    battle_panel || echo "a unit stayed chosen: the battle's panel never came" >&2
    # The company's headquarters (the first of the infantry in the walk) double-clicked where its
    # frame stands: it and every unit under it are chosen together.
    wide_frame 800 600
    for i in $(seq "${CONTROLS_HEADQUARTERS:-10}"); do
        xdotool key plus
        sleep 0.4
    done
    wait_for_settle 3
    read -r left top <<<"$(selected_unit)"
    if [ -n "${top:-}" ]; then
        xdotool mousemove "$left" "$top" click --repeat 2 --delay 120 1
        xdotool mousemove 600 60
        shoot controls-19-whole-command 3
    else
        echo "the headquarters was not found on the screen" >&2
    fi
    battle_panel || echo "a unit stayed chosen: the battle's panel never came" >&2
    for i in $(seq "${CONTROLS_SMOKE:-1}"); do
        xdotool key plus
        sleep 0.4
    done
    shoot controls-20-tank 3
    xdotool key i
    sleep 0.5
    xdotool mousemove 420 170
    shoot controls-21-tank-area-fire 2
    click 420 170
    xdotool mousemove 600 60
    wait_for_settle 3
    click 753 574
    wait_for_pixel 722 532 '#E[0-9A-F]{5}' 240 || true
    sleep 20
    shoot controls-22-replay 1
    sleep 20
    shoot controls-23-replay-later 1
    stop_game
}

case "${2:-all}" in
opening)
    run_at 800 600 97
    run_at 1024 768 98
    ;;
battles) british_battles ;;
battle) battle_to_the_end ;;
again) report_again ;;
operation) operation_battles ;;
hotseat) hotseat_handover ;;
email) email_exchange ;;
play) play_through ;;
save) save_and_load ;;
network) network_pair ;;
replay) replay_heard ;;
panel) panel_faces ;;
orders) orders_menus ;;
contact) panel_contact ;;
lookbook) lookbook ;;
first) first_battle ;;
wide) wide_orders ;;
briefings) briefing_shots ;;
abandoned) abandoned_panel ;;
trees) trees_after_load ;;
view) view_checks ;;
winter) winter_battle ;;
controls) controls_run ;;
*)
    run_at 800 600 97
    run_at 1024 768 98
    play_through
    save_and_load
    hotseat_handover
    email_exchange
    network_pair
    panel_faces
    orders_menus
    panel_contact
    british_battles
    first_battle
    battle_to_the_end
    ;;
esac

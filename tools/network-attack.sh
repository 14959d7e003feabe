#!/usr/bin/env bash
# Plays a hostile opponent (tools/hostile-peer.py, loopback only) against the game under a virtual
# X display, once with the game hosting and once with it joining, and prints what each attack did:
# how long the game left its peer unheard, how long its main loop stood still (the longest gap
# between two of its reads of the display's connection, traced with strace), how long it took to end the
# game, and the most memory it held. Writes a PNG of the screen after each attack.
#
# Usage: tools/network-attack.sh [out-folder] [attack...]
#   attacks: host-starve guest-starve host-trickle guest-trickle (default: the two starves)
# KESTRIN_BINARY names the game (default build/release/kestrin). KESTRIN_DISPLAY_OFFSET moves the
# virtual display's number. The game's port 7023 on 127.0.0.1 must be free.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/attack}
shift || true
attacks=("$@")
[ ${#attacks[@]} -gt 0 ] || attacks=(host-starve guest-starve)
mkdir -p "$out"
offset=${KESTRIN_DISPLAY_OFFSET:-0}
binary=${KESTRIN_BINARY:-build/release/kestrin}
if [ -z "${KESTRIN_BINARY:-}" ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_TESTS=OFF >/dev/null
    cmake --build build/release -j3 >/dev/null
fi

click() { xdotool mousemove "$1" "$2" click 1; }
pixel() { import -window root -crop "1x1+$1+$2" +repage -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -1; }
wait_for_pixel() {
    local x=$1 y=$2 colour=$3 limit=${4:-30}
    for _ in $(seq $((limit * 4))); do
        [[ "$(pixel "$x" "$y")" =~ ^$colour$ ]] && return 0
        sleep 0.25
    done
    echo "the screen never showed $colour at ($x, $y)" >&2
    return 1
}

# Starts the display and the game on it with a fresh data folder, and clicks to the main screen.
start_game() {
    display=:$((96 + offset))
    data=$(mktemp -d)
    Xvfb "$display" -screen 0 800x600x24 >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=$display XDG_DATA_HOME=$data SDL_AUDIODRIVER=dummy
    for _ in $(seq 40); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.25; done
    "$binary" >/dev/null 2>&1 &
    game=$!
    wait_for_pixel 657 218 '#FF(FE|FF)FF' 60
    sleep 1
    click 400 337
    sleep 6
    click 400 300
    sleep 1.5
    click 400 300
    sleep 1
}

stop_game() {
    kill "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$data"
}

# The first shipped battle with the Axis and TCP/IP play: the game then waits for its opponent.
host_battle() {
    click 400 475
    sleep 2
    click 100 165
    sleep 0.5
    click 564 535
    sleep 2
    click 634 498
    sleep 2
    click 260 180
    sleep 2
    click 484 426
    sleep 0.5
    click 640 504
    sleep 2
    click 634 498
    sleep 2
    xdotool type --delay 80 "host"
    xdotool key Return
}

# Multiplayer, join, the address 127.0.0.1, OK.
join_loopback() {
    click 222 538
    sleep 1.5
    click 350 415
    sleep 1
    local octets=(127 0 0 1) i
    for i in 0 1 2 3; do
        click $((340 + 40 * i)) 291
        sleep 0.3
        xdotool key --delay 80 End BackSpace BackSpace BackSpace
        xdotool type --delay 120 "${octets[$i]}"
        sleep 0.3
    done
    import -window root "$out/$attack-address.png"
    click 330 343
}

# The longest gap in ms between two reads of the X connection in an strace log: the main loop's
# longest stand-still.
longest_gap() {
    python3 - "$1" <<'EOF'
import re, sys
times = []
for line in open(sys.argv[1]):
    m = re.match(r"(?:\d+\s+)?(\d+):(\d+):(\d+\.\d+) ", line)
    if m and "recvmsg(" in line and "UNIX-STREAM" in line:
        h, mi, s = m.groups()
        times.append(int(h) * 3600 + int(mi) * 60 + float(s))
gaps = [b - a for a, b in zip(times, times[1:])]
print(f"{max(gaps) * 1000:.0f}" if gaps else "none")
EOF
}

for attack in "${attacks[@]}"; do
    role=${attack%%-*}
    kind=${attack#*-}
    start_game
    if [ "$role" = host ]; then
        host_battle
        sleep "${BATTLE_WAIT:-20}"
    else
        python3 tools/hostile-peer.py guest "$kind" --delay 4 --limit "${ATTACK_LIMIT:-150}" >"$out/$attack.peer" &
        peer=$!
        sleep 1
        join_loopback
    fi
    strace -f -tt -yy -e trace=recvmsg,recvfrom,read,poll,ppoll,writev -p "$game" -o "$out/$attack.strace" 2>/dev/null &
    tracer=$!
    sleep 1
    if [ "$role" = host ]; then
        python3 tools/hostile-peer.py host "$kind" --limit "${ATTACK_LIMIT:-150}" >"$out/$attack.peer"
    else
        wait "$peer" || true
    fi
    sleep 3
    memory=$(grep VmHWM "/proc/$game/status" | awk '{print $2 " " $3}')
    import -window root "$out/$attack.png"
    kill "$tracer" 2>/dev/null || true
    wait "$tracer" 2>/dev/null || true
    echo "$attack: $(cat "$out/$attack.peer") longest_loop_gap_ms=$(longest_gap "$out/$attack.strace") peak_memory='$memory' screen=$out/$attack.png"
    stop_game
done

#!/usr/bin/env bash
# Where real play reaches in the game's code. Builds the game and the test program with clang's
# source-based coverage in a build folder of its own (build/coverage), then plays the game as it is
# played, each run writing its counters:
#   - every shipped battle, the computer against the computer, from its set-up to its end, and the
#     shipped operation from its first battle to its end, under the fog of war a player's game has
#     by default (with --plain-sight also every unit in plain sight, for comparison);
#   - every proving ground (data/proving: a shipped battle with a few lines changed so that a
#     situation the shipped battles never create happens), the same way, over four seeds;
#   - a hotseat battle of several turns with both players' orders given through the game's
#     commands, the e-mail game's turn files carried between two machines, and the TCP/IP game on
#     the loopback with its guest a second process;
#   - a player's run through the screens under Xvfb (tools/screenshots.sh with the instrumented
#     game), clicking and typing as a player does, every game ending by its own way out.
# Only these runs count: no unit test that calls the code directly. Prints, for each of the rule,
# screen and drawing folders, the functions never entered and the regions never taken (of all
# there are), and writes every function never entered, demangled, with its file and line, to
# build/coverage/never-entered.txt; the per-file table goes to build/coverage/files.txt. Fails when
# a run fails or a game started left no profile, after the report.
#
#   tools/coverage.sh [-j N] [--plain-sight] [--no-screens] [--screens "PART ..."]
#
# -j sets the build's jobs and how many test runs go side by side (4 by default); --screens names
# the parts of tools/screenshots.sh to play (see COVERAGE_SCREENS below). KESTRIN_DISPLAY_OFFSET
# moves the virtual displays (200 by default, clear of other screenshot runs).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/coverage
jobs=4
plain_sight=0
screens=1
# The parts of the player's run. Left out: "play" and "abandoned", which need the test program to
# write their game; "replay", which kills its game to keep its sound; "briefings", which leaves
# its games on a briefing, where the game has no way out but the window's; and "lookbook", whose
# views of every battle reach little that the others do not.
parts=${COVERAGE_SCREENS:-"opening save hotseat email network panel orders contact battles first battle again operation wide trees view controls"}
while [ $# -gt 0 ]; do
    case $1 in
    -j) jobs=$2 && shift ;;
    -j*) jobs=${1#-j} ;;
    --plain-sight) plain_sight=1 ;;
    --no-screens) screens=0 ;;
    --screens) parts=$2 && shift ;;
    *)
        sed -n '2,/^set -uo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
        exit 2
        ;;
    esac
    shift
done

started=$(date +%s)
elapsed() { local s=$(($(date +%s) - started)); printf '%d:%02d' $((s / 60)) $((s % 60)); }
failed=0
fail() {
    echo "coverage: $*" >&2
    failed=1
}

# The build. The programs the build itself runs (the scenario builder, the model sheet, the data
# report) link instrumented libraries too; their counters are not play and go to a folder apart.
echo "building the instrumented game and test program in build/coverage ..."
mkdir -p "$build"
if ! CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Check -DKESTRIN_COVERAGE=ON \
    -DKESTRIN_SANITIZE=OFF -DKESTRIN_FUZZ=OFF -DKESTRIN_BENCH=OFF >"$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    exit 1
fi
if ! LLVM_PROFILE_FILE="$build/build-runs/%p.profraw" ninja -C "$build" -j"$jobs" kestrin kestrin_tests \
    >"$build/build.log" 2>&1; then
    tail -40 "$build/build.log" >&2
    exit 1
fi
echo "built in $(elapsed)"

# The coverage tools of the clang that compiled the build.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
version=$("$compiler" -dumpversion | cut -d. -f1)
llvm_tool() {
    local found
    found=$("$compiler" -print-prog-name="$1")
    [ -x "$found" ] || found=$(command -v "$1-$version" || true)
    [ -n "$found" ] && [ -x "$found" ] && echo "$found"
}
profdata=$(llvm_tool llvm-profdata) && llvmcov=$(llvm_tool llvm-cov) && cxxfilt=$(llvm_tool llvm-cxxfilt) || {
    echo "coverage: no llvm-cov, llvm-profdata or llvm-cxxfilt for clang $version (install the package llvm)" >&2
    exit 1
}

profiles=$build/profiles
logs=$build/logs
rm -rf "$profiles" "$logs" "$build/screens"
mkdir -p "$profiles" "$logs"
export LLVM_PROFILE_FILE="$profiles/%p-%m.profraw"
tests=$build/tests/kestrin_tests

# One test-program run: its name, then its arguments. Its output goes to logs/NAME.log; a run in
# which no test ran (a filter that matches none yet) is said so.
test_run() {
    local name=$1
    shift
    local log="$logs/$name.log" result=0
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$tests" "$@" >"$log" 2>&1 || result=$?
    if grep -q '^\[==========\] 0 tests from' "$log" || ! grep -q '^\[==========\]' "$log"; then
        echo "  $name: no test ran ($*)"
    elif [ "$result" = 0 ]; then
        echo "  $name: passed ($(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran.*' "$log" | head -1))"
    else
        echo "  $name: FAILED, see $log"
        return 1
    fi
}

runs=(
    "battles --gtest_also_run_disabled_tests --gtest_filter=ShippedBattlesPlayTest.DISABLED_EveryShippedBattleComputerAgainstComputerToTheirEnd"
    "operation --gtest_also_run_disabled_tests --gtest_filter=ShippedBattlesPlayTest.DISABLED_TheShippedOperationComputerAgainstComputerToItsEnd"
    "proving --gtest_also_run_disabled_tests --gtest_filter=ProvingGroundsPlayTest.DISABLED_EveryProvingGroundComputerAgainstComputerToItsEnd"
    "hotseat --gtest_filter=*Hotseat*Tollen*"
    "email --gtest_filter=EmailGameTest.TwoTurnsTravelBetweenTwoMachinesAsArmouredTurnFiles"
    "network --gtest_filter=NetworkPlayHost.*"
)
if [ "$plain_sight" = 1 ]; then
    runs+=("battles-plain-sight --gtest_also_run_disabled_tests --gtest_filter=ShippedBattlesPlayTest.DISABLED_EveryShippedBattleComputerAgainstComputerToTheirEndInPlainSight"
        "operation-plain-sight --gtest_also_run_disabled_tests --gtest_filter=ShippedBattlesPlayTest.DISABLED_TheShippedOperationComputerAgainstComputerToItsEndInPlainSight")
fi

# The test runs side by side, jobs at a time, while the player's run goes through the screens.
echo "playing (test runs in build/coverage/logs) ..."
(
    status=0
    pids=()
    for run in "${runs[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 2; done
        # shellcheck disable=SC2086
        test_run $run &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    exit $status
) &
test_runs=$!

if [ "$screens" = 1 ]; then
    games=$logs/games-started.txt
    : >"$games"
    echo "  the player's run through the screens: $parts"
    for part in $parts; do
        part_start=$(date +%s)
        if KESTRIN_BINARY="$build/kestrin" KESTRIN_GAMES_STARTED="$games" KESTRIN_TESTS=/nonexistent \
            KESTRIN_DISPLAY_OFFSET=${KESTRIN_DISPLAY_OFFSET:-200} BATTLE_WAIT=${BATTLE_WAIT:-150} \
            REPLAY_WAIT=${REPLAY_WAIT:-100} SLOW=${SLOW:-4} QUIT_WAIT=${QUIT_WAIT:-3} \
            tools/screenshots.sh "$build/screens" "$part" >"$logs/screens-$part.log" 2>&1; then
            echo "  screens $part: done in $(($(date +%s) - part_start)) s"
        else
            echo "  screens $part: FAILED after $(($(date +%s) - part_start)) s, see $logs/screens-$part.log"
            failed=1
        fi
    done
    # A game killed, or one that crashed, wrote no profile: its counters are missing from the map.
    count=0
    while read -r pid; do
        count=$((count + 1))
        compgen -G "$profiles/$pid-*.profraw" >/dev/null || fail "the game $pid left no profile (see $logs)"
    done <"$games"
    echo "  $count games started through the screens"
fi
wait "$test_runs" || fail "a test run failed"
echo "played in $(elapsed)"

# The counters merged and mapped onto the sources of the game's own folders.
if ! compgen -G "$profiles/*.profraw" >/dev/null; then
    echo "coverage: no profile was written" >&2
    exit 1
fi
"$profdata" merge -sparse "$profiles"/*.profraw -o "$build/play.profdata" || exit 1
"$llvmcov" export -format=text -skip-expansions -instr-profile="$build/play.profdata" "$build/kestrin" \
    -object "$tests" -ignore-filename-regex='(^/usr/|/build/|/tests/|/tools/|/fuzz/|/bench/|/dev/)' \
    >"$build/play.json" || exit 1

python3 - "$build/play.json" "$root" "$build" "$cxxfilt" <<'PY'
import json, os, subprocess, sys
from collections import defaultdict

path, root, build, cxxfilt = sys.argv[1:5]
data = json.load(open(path))["data"][0]
root = root.rstrip("/") + "/"

def local(name):
    return name[len(root):] if name.startswith(root) else name

folders = ["units/", "unitkinds/", "battle/", "map/", "opponent/", "shell/", "models/"]
others = ["framework/", "render/", "platform/", ""]

def folder_of(name):
    for f in folders + others:
        if name.startswith(f):
            return f or "(top)"

# Per file and folder, llvm-cov's own count: a function with several instantiations is one, entered
# when any is; regions are the code regions.
totals = defaultdict(lambda: [0, 0, 0, 0])
rows = []
for f in data["files"]:
    name = local(f["filename"])
    s = f["summary"]
    fn, rg = s["functions"], s["regions"]
    t = totals[folder_of(name)]
    t[0] += fn["count"] - fn["covered"]
    t[1] += fn["count"]
    t[2] += rg["notcovered"]
    t[3] += rg["count"]
    rows.append((name, fn["count"] - fn["covered"], fn["count"], rg["notcovered"], rg["count"]))

with open(os.path.join(build, "files.txt"), "w") as out:
    out.write("file\tfunctions never entered\tfunctions\tregions never taken\tregions\n")
    for r in sorted(rows):
        out.write("\t".join(str(v) for v in r) + "\n")

# A function is listed when none of its instantiations was entered; static functions carry their
# file before a colon.
entered = {}
for fn in data["functions"]:
    if not fn["regions"]:
        continue
    filename = local(fn["filenames"][0])
    line, column = fn["regions"][0][0], fn["regions"][0][1]
    key = (filename, line, column)
    mangled = fn["name"].rsplit(":", 1)[-1]
    if key not in entered:
        entered[key] = [False, mangled]
    entered[key][0] = entered[key][0] or fn["count"] > 0
never = sorted((k, v[1]) for k, v in entered.items() if not v[0])
names = subprocess.run([cxxfilt], input="\n".join(m for _, m in never) + "\n", capture_output=True,
                       text=True).stdout.splitlines()
with open(os.path.join(build, "never-entered.txt"), "w") as out:
    out.write("# Functions of the game never entered in the coverage runs (tools/coverage.sh): file:line name\n")
    for ((filename, line, _), _), name in zip(never, names):
        out.write(f"{filename}:{line}\t{name}\n")

print(f"{'folder':<12}{'functions never entered':>28}{'regions never taken':>28}")
for f in folders + ["framework/", "render/", "platform/"]:
    t = totals.get(f)
    if not t:
        continue
    def share(a, b):
        return f"{a} of {b} ({100 * a / b:.0f}%)" if b else "0 of 0"
    print(f"{f:<12}{share(t[0], t[1]):>28}{share(t[2], t[3]):>28}")
print(f"{len(never)} functions never entered: {os.path.join(build, 'never-entered.txt')}")
PY
echo "coverage: $(elapsed) in all; the per-file table is build/coverage/files.txt"
exit $failed

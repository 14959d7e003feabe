#pragma once
#include <cstdint>

class PString;

// What an alert of one kind shows: up to three text lines by string number (0 = none), the
// command of its OK button and that of its cancel button (0 = no cancel button).
struct AlertKind {
    int32_t lines[3];
    int32_t okCommand;
    int32_t cancelCommand;
};

constexpr int32_t kAlertKindCount = 28;
// The battle screen could not load its graphics; OK leaves the battle for the main screen.
constexpr int32_t kAlertNoGraphics = 27;
// The quit question, and the command it leads to.
constexpr int32_t kAlertQuit = 13;
constexpr int32_t kCommandQuit = 98;
// The command of buttons that only close their alert.
constexpr int32_t kCommandCloseAlert = 101;

// False for a kind without a row (6, and anything outside 0 to 27).
bool FindAlertKind(int32_t kind, AlertKind& out);

// The play-balance line from the Battle's play-balance value: a value from 2,500 up counts as a
// force size less 5,000, anything below as extra troops; negative names the Axis.
void BuildPlayBalanceLine(int32_t value, PString& out);

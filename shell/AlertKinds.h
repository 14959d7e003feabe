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

constexpr int32_t kAlertKindCount = 32;
// The battle screen could not load its graphics; OK leaves the battle for the main screen.
constexpr int32_t kAlertNoGraphics = 27;
// A file the game had to write could not be: a saved game, the autosave, the unpacked copy of a
// battle being opened, the settings at quitting. The second line says why (see
// BuildFileFailureLine); the settings' alert asks whether to quit all the same.
constexpr int32_t kAlertSaveFailed = 28;
constexpr int32_t kAlertAutosaveFailed = 29;
constexpr int32_t kAlertBattleNotOpened = 30;
constexpr int32_t kAlertSettingsNotSaved = 31;
// A text line of an alert that is built from the reason of a failed write.
constexpr int32_t kAlertLineFailureReason = -1;
// The quit question, and the command it leads to.
constexpr int32_t kAlertQuit = 13;
constexpr int32_t kCommandQuit = 98;
// The command of buttons that only close their alert.
constexpr int32_t kCommandCloseAlert = 101;

// False for a kind without a row (6, and anything outside 0 to 31).
bool FindAlertKind(int32_t kind, AlertKind& out);

// The play-balance line from the Battle's play-balance value: a value from 2,500 up counts as a
// force size less 5,000, anything below as extra troops; negative names the Axis.
void BuildPlayBalanceLine(int32_t value, PString& out);

// Why a file could not be written, from the system's error number: a full disk (or a quota
// reached), a folder the game may not write in, or the system's own words for anything else.
void BuildFileFailureLine(int error, PString& out);

#pragma once
#include <string>

// A file or folder the game needs but cannot use is told on the terminal, once per run for each
// problem and path, so that the player can mend it instead of losing the settings at every start.
// textId names what went wrong; error is the system's error number (0 when there is none to add);
// reasonTextId, when not 0, gives the reason in the game's own words instead.
// Answers whether it was told now.
bool ReportFileProblem(int textId, const std::string& path, int error, int reasonTextId = 0);

// The reason for a path that is there but is no ordinary file (a folder, a FIFO, a device).
constexpr int kTextNotAnOrdinaryFile = 31035;

// How many problems have been told (for tests).
int FileProblemsReported();

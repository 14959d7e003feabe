#include "shell/AlertKinds.h"

#include <cerrno>
#include <cstring>

#include "framework/PString.h"
#include "shell/ShellStrings.h"

namespace {

struct AlertRow {
    int32_t kind;
    AlertKind alert;
};

// The play-balance line is built at run time; its row carries no text.
constexpr AlertRow kAlertRows[] = {
    {0, {{kStringAlertNoConnection, 0, 0}, 99, 0}},
    {1, {{kStringAlertCannotConnect, kStringAlertAddress, 0}, 99, 0}},
    {2, {{kStringAlertOtherVersion, kStringAlertUpgradeBoth, 0}, 99, 0}},
    {3, {{kStringAlertLostConnection, kStringAlertResumeLater, 0}, 99, 0}},
    {4, {{kStringAlertTimedOut, kStringAlertResumeLater, 0}, 99, 0}},
    {5, {{kStringAlertOpponentQuit, kStringAlertResumeLater, 0}, 99, 0}},
    {7, {{kStringAlertReinforcements, 0, 0}, 101, 0}},
    {8, {{0, 0, 0}, 101, 0}},
    {9, {{kStringAlertOtherEdition, kStringAlertReadMe, 0}, 101, 0}},
    {10, {{kStringAlertNewerFile, kStringAlertReadMe, 0}, 101, 0}},
    {11, {{kStringAlertTooManyPoints, 0, 0}, 101, 0}},
    {12, {{kStringAlertSpendPoints, 0, 0}, 101, 0}},
    {13, {{kStringAlertQuit, 0, 0}, 98, 101}},
    {14, {{kStringAlertSurrender, 0, 0}, 104, 105}},
    {15, {{kStringAlertCeaseFire, 0, 0}, 107, 108}},
    {16, {{kStringAlertSkipNight, 0, 0}, 18, 17}},
    {17, {{kStringAlertLeaveScenario, 0, 0}, 99, 101}},
    {18, {{kStringAlertImportTroops, 0, 0}, 96, 97}},
    {19, {{kStringAlertSaveScenario, 0, 0}, 133, 134}},
    {20, {{kStringAlertSaveScenario, 0, 0}, 135, 137}},
    {21, {{kStringAlertSaveScenario, 0, 0}, 138, 140}},
    {22, {{kStringAlertSaveScenario, 0, 0}, 141, 142}},
    {23, {{kStringAlertOverwrite, 0, 0}, 92, 100}},
    // Our 3-D sound needs nothing fetched from elsewhere: the notice says what the player hears
    // on a machine that cannot place sounds, and sends nobody to download anything.
    {24, {{kStringAlertNo3DSound, kStringAlertFlatSound, 0}, 101, 0}},
    {25, {{kStringAlertAbout1, kStringAlertAbout2, kStringAlertAbout3}, 101, 0}},
    {26, {{kStringAlertDamagedFile, 0, 0}, 101, 0}},
    {27, {{kStringAlertNoGraphics, kStringAlertBackToMain, 0}, 99, 0}},
    // OK brings back the save box, hidden while the alert stands over it, for another try.
    {28, {{kStringAlertSaveFailed, kAlertLineFailureReason, 0}, 100, 0}},
    {29, {{kStringAlertAutosaveFailed, kAlertLineFailureReason, 0}, 101, 0}},
    {30, {{kStringAlertBattleNotOpened, kAlertLineFailureReason, 0}, 101, 0}},
    // OK goes on quitting; cancel stays, so that room can be made and the settings kept.
    {31, {{kStringAlertSettingsNotSaved, kAlertLineFailureReason, kStringAlertQuitAnyway}, 98, 101}},
};

} // namespace

bool FindAlertKind(int32_t kind, AlertKind& out)
{
    for (const AlertRow& row : kAlertRows) {
        if (row.kind == kind) {
            out = row.alert;
            return true;
        }
    }
    return false;
}

void BuildPlayBalanceLine(int32_t value, PString& out)
{
    int32_t suffix = kStringExtraTroops;
    if (value >= 2500) {
        value -= 5000;
        suffix = kStringForceSize;
    }
    out.LoadResource(kStringPlayBalance);
    out.AppendResource(value < 0 ? kStringAxis : kStringAllied);
    out.AppendResource(kStringForceHas);
    out.AppendNumber(value < 0 ? -value : value);
    out.AppendResource(suffix);
}

void BuildFileFailureLine(int error, PString& out)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        out.LoadResource(kStringReasonDiskFull);
        return;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOTDIR:
    case ENOENT:
    case EISDIR:
        out.LoadResource(kStringReasonFolderNotWritable);
        return;
    default:
        out.LoadResource(kStringReasonOther);
        out.AppendCString(std::strerror(error > 0 ? error : EIO));
        return;
    }
}

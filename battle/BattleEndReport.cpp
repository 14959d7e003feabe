// The end-of-battle report: the tallies of losses, the operation's share of them, and the
// window with its texts, its table and its buttons.
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/EndReportPane.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/PString.h"
#include "framework/PictureButtons.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "framework/SoundManager.h"
#include "framework/SoundManagerGlobal.h"
#include "map/Battlefield.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/CycleRules.h"
#include "units/GameDataTables.h"
#include "units/SideTypes.h"
#include "units/Unit.h"

namespace {
constexpr int32_t kPlayHotseat = 0;
constexpr int32_t kPlayNetwork = 2;
constexpr uint32_t kReportPicture = 11102;
constexpr uint32_t kReportSound = 129;
constexpr int32_t kReportSoundClass = 28;
constexpr int32_t kBattleOverState = 23;
constexpr int32_t kBattleOverMessage = 17;
// Where the infantry that left the map was kept: its position moved this far out.
constexpr float kOffMapOffset = 10000.0f;
constexpr int32_t kLeftMap = 3;

// Text ids.
constexpr int kTextOperation = 2300;
constexpr int kTextBattle = 2301;
constexpr int kTextOneBattle = 2302;
constexpr int kTextThereAre = 2303;
constexpr int kTextBattles = 2304;
constexpr int kTextRemaining = 2305;
constexpr int kTextNightFalling = 2306;
constexpr int kTextOneBeforeNight = 2307;
constexpr int kTextBeforeNight = 2308;
constexpr int kTextCeaseFire = 2309;
constexpr int kTextAlliedSurrendered = 2310;
constexpr int kTextAlliedSurrenderedToYou = 2311;
constexpr int kTextYouSurrenderedToAxis = 2312;
constexpr int kTextAxisSurrendered = 2313;
constexpr int kTextAxisSurrenderedToYou = 2314;
constexpr int kTextYouSurrenderedToAllies = 2315;
constexpr int kTextOperationEnded = 2316;
constexpr int kTextFoughtToConclusion = 2317;
constexpr int kTextResultWas = 2318;
constexpr int kTextA = 2319;
constexpr int kTextAnAxis = 2320;
constexpr int kTextAnAllied = 2321;
constexpr int kTextYouHaveWon = 2322;
constexpr int kTextYouHaveSuffered = 2323;
constexpr int kTextPercent = 2324;
constexpr int kTextLevels = 2330;

// The report's layout.
constexpr int32_t kTextLeft = 43;
constexpr int32_t kTextWidth = 364;
constexpr int32_t kTitleY = 55;
constexpr int32_t kSecondLineY = 118;
constexpr int32_t kThirdLineY = 133;
constexpr int32_t kColumnX[2] = {244, 337};
constexpr int32_t kColumnWidth = 29;
constexpr int32_t kRowY[7] = {213, 253, 278, 298, 318, 338, 358};
constexpr int32_t kReturningOffset = 20;
constexpr int32_t kExtraY = 193;
constexpr int32_t kScoreRowY[5] = {433, 453, 473, 493, 513};
constexpr int32_t kScorePercentY = 533;
constexpr uint8_t kGrey[3] = {185, 185, 185};
constexpr uint8_t kLine[3] = {200, 200, 210};
constexpr uint8_t kFigure[3] = {230, 230, 230};
// The buttons: the battlefield again, and continue.
constexpr uint32_t kViewFieldPicture = 11100;
constexpr uint32_t kContinuePicture = 11105;
constexpr uint32_t kNextBattlePicture = 10014;
constexpr int32_t kViewFieldCommand = 119;
constexpr int32_t kContinueCommand = 120;
constexpr uint16_t kButtonClick = 152;

// The men a side gets back after the battle from those it lost: a fifth to a third of them.
int32_t ReturningMenDraw(int32_t lost)
{
    return static_cast<int32_t>((RandomFloat(0.12f) + 0.2f) * static_cast<float>(lost) + 0.49f);
}

void AddLine(EndReportPane& report, const PString& text, int32_t y, const uint8_t* colour)
{
    report.AddText(text, kTextLeft, y, kTextWidth, false, colour[0], colour[1], colour[2]);
}

int16_t AddClamped(int16_t a, int32_t b)
{
    const int32_t sum = static_cast<int32_t>(a) + b;
    return static_cast<int16_t>(sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum));
}

void AddButton(EndReportPane& report, uint32_t picture, int32_t x, int32_t bottomOffset, int32_t command)
{
    auto* button = new PictureStripButton;
    button->Init(picture, 5, &report, 0, 0, command);
    const int32_t left = x < 0 ? (report.Width() - button->Width()) / 2 : x;
    const Rect& bounds = report.GetBounds();
    button->SetBounds(Rect{bounds.left + left, bounds.bottom - bottomOffset,
                           bounds.left + left + button->Width(),
                           bounds.bottom - bottomOffset + button->Height()});
    button->SetClickSound(kButtonClick);
}

} // namespace

Unit* Battle::CrewOutForTheCount(Unit* unit)
{
    auto* vehicle = dynamic_cast<VehicleUnit*>(unit);
    if (!vehicle || vehicle->active || vehicle->knockedOut || vehicle->smoking || vehicle->abandoned ||
        vehicle->bailedOut || vehicle->IsCaptured())
        return nullptr;
    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        // The crew bears its vehicle's formation numbers and name; a team that merely came with
        // the vehicle does not.
        auto* crew = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (crew && crew->parentVehicle == vehicle && crew->active && !crew->IsCaptured() &&
            crew->GetRemainingMen() > 0 && crew->formationWord == vehicle->formationWord &&
            crew->nameCode == vehicle->nameCode)
            return crew;
    }
    return nullptr;
}

void Battle::TallyUnitForReport(Unit* unit, bool countIntoOperation)
{
    const SideNumber side = SideNumberOf(unit->side);
    reportTally[side][0] += unit->GetUnreportedCasualties();
    int32_t row = -1;
    // Lost: out of the fight (not merely unseen by the enemy), not gone off the map, and hurt. A
    // vehicle whose crew climbed out only to be counted came through the battle: its men are
    // counted with its crew, and it is not a vehicle lost.
    const bool lost = !unit->active && unit->removed == 0 && unit->casualties > unit->recordedCasualties &&
                      !(unit->kind == Unit::kVehicle && CrewOutForTheCount(unit));
    auto infantryRow = [unit]() {
        return unit->HasFiringWeapon(false, false) ? 3 : (unit->HasFiringWeapon(true, false) ? 2 : -1);
    };
    if (lost) {
        if (unit->kind == Unit::kVehicle) {
            if (!unit->IsPassenger(false)) {
                const VehicleTypeRecord* type = unit->VehicleType();
                row = type && type->vehicleClass == 6 ? 4 : 5;
            }
        } else if (unit->kind == Unit::kAircraft) {
            row = 6;
        } else if (unit->kind == Unit::kInfantry) {
            row = infantryRow();
        }
    } else if (unit->IsCaptured()) {
        reportTally[side][1] += unit->GetRemainingMen();
        if (unit->kind == Unit::kInfantry)
            row = infantryRow();
    } else {
        reportExtra[side] += unit->GetRemainingMen();
    }
    if (row < 0)
        return;
    ++reportTally[side][row];
    if (countIntoOperation && gOperation)
        gOperation->valueTotal[side] += static_cast<int32_t>(std::lround(unit->GetValue(1, 0)));
}

void Battle::ShowEndReport(bool flag, bool secondFlag)
{
    BattleShell& shell = *gBattleShell;
    Battlefield* map = GetBattlefield();
    operationOverMark = 0;
    flagD = 0;
    if (gSoundManager)
        gSoundManager->PlaySound(kReportSound, kReportSoundClass);
    shell.SetNetworkState(kBattleOverState);
    if (map) {
        map->ClearObjectLists(false);
        // Smoke and the other lasting marks of the last minute end with the battle.
        if (map->SmokeClouds())
            map->SmokeClouds()->RemoveAll(true);
    }

    // The crews climb out and the riders get down: the report counts men, not vehicles.
    ObjectList& units = UnitList();
    const int32_t before = units.Count();
    for (int i = 0; i < before; ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind != Unit::kVehicle || !unit->active || unit->GetRemainingMen() <= 0)
            continue;
        unit->CreateCrewTeam(false, false);
        for (Unit*& passenger : unit->passengers) {
            if (passenger && passenger->kind == Unit::kInfantry) {
                auto* rider = static_cast<InfantryUnit*>(passenger);
                if (rider->carrier == unit)
                    rider->carrier = nullptr;
            }
            passenger = nullptr;
        }
    }
    JoinNewUnits();

    float share[2] = {0.0f, 0.0f};
    int32_t breakdown[2][5] = {};
    ComputeSideScores(false, true, &share[0], &share[1], breakdown);
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind != Unit::kInfantry || unit->removed != kLeftMap)
            continue;
        unit->commandDelay = 0.0f;
        unit->removed = 0;
        unit->x -= kOffMapOffset;
        unit->y -= kOffMapOffset;
        unit->waypointCount = 0;
        unit->arrivalCountdown = 0;
    }
    ShowBattlefield(false);
    if (gApplication)
        gApplication->ReleaseMouse();

    DeleteEndReport();
    auto* report = new EndReportPane;
    report->SetPicture(nullptr, -1, -1, static_cast<int32_t>(kReportPicture));
    endReport = report;
    endReportPane = report;

    reportTally = {};
    reportExtra = {};
    for (int i = 0; i < units.Count(); ++i)
        TallyUnitForReport(static_cast<Unit*>(units.GetAt(i)), gOperation && !flag);
    for (int side = 0; side < 2; ++side) {
        reportTally[SideNumber(side)][0] -= sideCapturedMen[SideNumber(side)];
        reportTally[SideNumber(side)][1] += sideCapturedMen[SideNumber(side)];
    }

    Operation* operation = gOperation;
    if (operation) {
        operation->CollectObjectives(*this);
        if (!flag) {
            for (const SideNumber side : {kAxisSide, kAlliedSide}) {
                for (int row = 0; row < 7; ++row)
                    operation->tally[side][row] =
                        AddClamped(operation->tally[side][row], reportTally[side][row]);
                operation->tally[side][7] =
                    AddClamped(operation->tally[side][7], ReturningMenDraw(reportTally[side][0]));
            }
            ++operation->currentTurn;
            if (!secondFlag)
                operation->AfterBattle();
        }
        if (operation->IsOver())
            operationOverMark = 1;
    }
    const bool running = operation && !operationOverMark;
    int32_t table[2][7];
    for (int side = 0; side < 2; ++side) {
        for (int row = 0; row < 7; ++row)
            table[side][row] = operationOverMark ? operation->tally[SideNumber(side)][row]
                                                 : reportTally[SideNumber(side)][row];
    }

    if (shell.PlayKind() == kPlayNetwork) {
        shell.SetTurnStartTime(0);
        shell.SetTimerRunning(true);
        if (!running) {
            shell.ShowNetworkPane();
            shell.SendPeerMessage(kBattleOverMessage);
        }
    }

    PString255 line;
    line.AppendResource(operation ? kTextOperation : kTextBattle);
    line.Append(title);
    AddLine(*report, line, kTitleY, kGrey);

    const bool hotseat = shell.HumanPlayers() == 2 && shell.PlayKind() == kPlayHotseat;
    const bool personal = !hotseat;
    const int32_t local = shell.LocalSide() & 1;
    line.Clear();
    if (running) {
        const int32_t n = operation->lastTurn - operation->currentTurn + 1;
        if (n == 1) {
            line.AppendResource(kTextOneBattle);
        } else {
            line.AppendResource(kTextThereAre);
            line.AppendNumber(n);
            line.AppendResource(kTextBattles);
        }
        line.AppendResource(kTextRemaining);
        AddLine(*report, line, kSecondLineY, kLine);
        for (int32_t b = operation->currentTurn; b <= operation->lastTurn; ++b) {
            if (CyclePhaseCode(b, operation->dayCycleLength, operation->dayCycleOffset) != 3)
                continue;
            const int32_t d = b - operation->currentTurn;
            line.Clear();
            if (d == 0) {
                line.AppendResource(kTextNightFalling);
            } else if (d == 1) {
                line.AppendResource(kTextOneBeforeNight);
            } else {
                line.AppendResource(kTextThereAre);
                line.AppendNumber(d);
                line.AppendResource(kTextBeforeNight);
            }
            AddLine(*report, line, kThirdLineY, kLine);
            break;
        }
    } else {
        if (sideState[kAxisSide] == 1 && sideState[kAlliedSide] == 1)
            line.AppendResource(kTextCeaseFire);
        else if (sideState[kAlliedSide] == 2 && sideState[kAxisSide] != 2)
            line.AppendResource(!personal
                                    ? kTextAlliedSurrendered
                                    : (local == 0 ? kTextAlliedSurrenderedToYou : kTextYouSurrenderedToAxis));
        else if (sideState[kAxisSide] == 2 && sideState[kAlliedSide] != 2)
            line.AppendResource(!personal
                                    ? kTextAxisSurrendered
                                    : (local == 1 ? kTextAxisSurrenderedToYou : kTextYouSurrenderedToAllies));
        else
            line.AppendResource(operation ? kTextOperationEnded : kTextFoughtToConclusion);
        AddLine(*report, line, kSecondLineY, kLine);

        const int32_t index = OutcomeIndex();
        line.Clear();
        if (!personal || index == 4) {
            line.AppendResource(kTextResultWas);
            if (index == 4) {
                line.AppendResource(kTextA);
                line.AppendResource(kTextLevels + 4);
            } else if (index < 4) {
                line.AppendResource(kTextAnAxis);
                line.AppendResource(kTextLevels + index);
            } else {
                line.AppendResource(kTextAnAllied);
                line.AppendResource(kTextLevels + 8 - index);
            }
        } else {
            const int32_t seen = local == 1 ? 8 - index : index;
            line.AppendResource(seen < 4 ? kTextYouHaveWon : kTextYouHaveSuffered);
            line.AppendResource(kTextA);
            line.AppendResource(kTextLevels + seen);
        }
        AddLine(*report, line, kThirdLineY, kLine);
    }

    // The loss table: in a running operation only the local side sees its own column.
    for (int side = 0; side < 2; ++side) {
        const bool written = !running || (!hotseat && side == local);
        if (!written) {
            operation->tally[SideNumber(side)][7] =
                AddClamped(operation->tally[SideNumber(side)][7], ReturningMenDraw(table[side][0]));
            continue;
        }
        const int32_t x = kColumnX[side];
        for (int row = 0; row < 7; ++row) {
            if (table[side][row] != 0)
                report->AddNumber(table[side][row], x, kRowY[row], kColumnWidth, kFigure[0], kFigure[1],
                                  kFigure[2]);
        }
        int32_t returning = 0;
        if (operationOverMark) {
            returning = operation->tally[SideNumber(side)][7];
        } else {
            const float people = static_cast<float>(reportExtra[kAxisSide] + 1 + reportExtra[kAlliedSide]);
            const int32_t m = static_cast<int32_t>(share[side] * 100.0f * people) % 130;
            returning = static_cast<int32_t>(
                (0.2f + static_cast<float>(m) * 0.001f) * static_cast<float>(table[side][0]) + 0.49f);
            if (running)
                operation->tally[SideNumber(side)][7] =
                    AddClamped(operation->tally[SideNumber(side)][7], returning);
        }
        report->AddNumber(returning, x, kRowY[0] + kReturningOffset, kColumnWidth, kFigure[0], kFigure[1],
                          kFigure[2]);
        if (!running || (shell.HumanPlayers() == 1 && side == local))
            report->AddNumber(reportExtra[SideNumber(side)], x, kExtraY, kColumnWidth, kFigure[0], kFigure[1],
                              kFigure[2]);
    }

    if (!operation) {
        for (int side = 0; side < 2; ++side) {
            const int32_t x = kColumnX[side];
            for (int row = 0; row < 5; ++row) {
                if (breakdown[side][row] != 0)
                    report->AddNumber(breakdown[side][row], x, kScoreRowY[row], kColumnWidth, kFigure[0],
                                      kFigure[1], kFigure[2]);
            }
            line.Clear();
            // The whole part of the share plus 0.499: a share rounds half up (rounding the sum
            // again would carry every fraction up, and two shares would add to 101).
            line.AppendNumber(static_cast<int32_t>(std::floor(share[side] * 100.0f + 0.499f)));
            line.AppendResource(kTextPercent);
            report->AddText(line, x, kScorePercentY, kColumnWidth, true, kFigure[0], kFigure[1], kFigure[2]);
        }
    }

    if (!running) {
        AddButton(*report, kViewFieldPicture, 45, 39, kViewFieldCommand);
        AddButton(*report, kContinuePicture, 245, 39, kContinueCommand);
    } else {
        AddButton(*report, kNextBattlePicture, -1, 44, kContinueCommand);
    }
}

void Battle::CloseEndReport()
{
    // While the operation goes on the field is only shown: the next battle waits for the
    // report's own continue button.
    if (gOperation && !gOperation->IsOver()) {
        if (endReport)
            endReport->SetVisible(false);
        ShowBattlefield(true);
        return;
    }
    ContinueOperation();
}

// The game-state stream: one byte layout for saved games, scenarios, the autosave, e-mail turn
// files and the state a network host uploads. A plain head that the game-selection list reads on
// its own, then the play settings, the computer player's plans, the Battle and the Operation.
#include <algorithm>
#include <memory>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/Operation.h"
#include "battle/UnitGroup.h"
#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "opponent/ComputerPlayerState.h"
#include "shell/Game.h"
#include "shell/SavedGameSummary.h"
#include "shell/ShellStrings.h"
#include "units/GameDataTables.h"
#include "units/StreamFormat.h"
#include "units/Unit.h"

namespace {

constexpr uint32_t kEmailReadMode = 9;
constexpr uint32_t kEmailWriteMode = 10;
// The kind of event every turn file holds; a turn file carries its events only when there is
// something else among them.
constexpr int8_t kOrdinaryEventKind = 2;
// The alert that the opponent's e-mail turn file comes from another version.
constexpr int32_t kAlertOtherVersion = 2;

uint32_t CountScenarioUnits(const Scenario& scenario)
{
    uint32_t count = static_cast<uint32_t>(scenario.UnitList().Count());
    for (int side = 0; side < 2; ++side) {
        const ObjectList& groups = scenario.UnitGroups(SideNumber(side));
        for (int g = 0; g < groups.Count(); ++g)
            count += static_cast<uint32_t>(static_cast<UnitGroup*>(groups.GetAt(g))->Units().Count());
    }
    return count;
}

bool HasEventsToCarry(const Battle& battle)
{
    const ObjectList& events = battle.EventList();
    if (events.Count() == 0 || (battle.sideState[kAxisSide] == 1 && battle.sideState[kAlliedSide] == 1))
        return false;
    for (int i = 0; i < events.Count(); ++i)
        if (static_cast<BattleEvent*>(events.GetAt(i))->kind != kOrdinaryEventKind)
            return true;
    return false;
}

// Everything the full read decides before any of it is put into effect.
struct ReadSettings {
    int32_t humanPlayers = 0;
    int32_t localSide = 0;
    bool turnOrder = false;
    int32_t operationCode = 0;
    PerSideNumber<PString63> passwords;
    PString31 gameName;
    uint16_t seed = 0;
    int32_t timeLimit = 0;
    Scenario::BriefingText briefing[Scenario::kBriefingTexts];
    uint8_t revision = 0;
    uint8_t autosaveReload = 0;
    int32_t playKind = -1; // -1: the current play kind stays
    int32_t loadedPlayKind = 0;
    PerSideNumber<uint8_t> hasPassword;
};

bool ReadBriefingText(FileStream& stream, Scenario::BriefingText& text)
{
    text = Scenario::BriefingText{};
    if (stream.ReadUInt8() == 0)
        return !stream.HasError();
    const uint32_t length = stream.ReadUInt32();
    if (stream.HasError() || length > Game::kMaxBriefingBytes || length > stream.GetRemaining()) {
        stream.SetError();
        return false;
    }
    text.present = true;
    text.bytes.resize(length);
    if (length > 0)
        stream.ReadBytes(text.bytes.data(), static_cast<int32_t>(length));
    return !stream.HasError();
}

} // namespace

void Game::WriteSavedGame(FileStream& stream)
{
    // Every unit record is written in the current layout.
    gStreamFormatLevel = kCurrentStreamFormatLevel;
    const bool email = stream.Mode() == kEmailWriteMode;
    // The plain head describes the whole game: the Operation when there is one (battles left, its
    // force pool and its forces), else the Battle.
    Scenario* head = CurrentScenario();

    // The plain head, read alone by the game-selection list.
    stream.WriteUInt8(kSavedGameVersion);
    stream.WriteUInt8(kSavedGameRevision);
    // A scenario written by the editor has not begun: the selection list shows it as a scenario.
    stream.WriteUInt8(gScenarioEditorActive ? 0 : 1);
    uint32_t turnsLeft = 0;
    if (head)
        turnsLeft = static_cast<uint32_t>(head->lastTurn - head->currentTurn + 1);
    stream.WriteUInt32(turnsLeft);
    stream.WriteUInt32(head ? CountScenarioUnits(*head) : 0);
    stream.WriteUInt16(static_cast<uint16_t>(head ? head->GetDominantForce(kAxisSide) : kFirstAxisForce));
    stream.WriteUInt16(static_cast<uint16_t>(head ? head->GetDominantForce(kAlliedSide) : 0));
    if (head) {
        head->title.WriteToStream(stream);
    } else {
        PString127 none;
        none.WriteToStream(stream);
    }
    stream.WriteZeros(kPlainHeadReserved);

    // Who plays: an e-mail turn file is addressed to the opponent.
    stream.WriteUInt8(static_cast<uint8_t>(humanPlayers_));
    uint8_t side = static_cast<uint8_t>(localSide_);
    uint8_t order = 0;
    if (playKind_ == kPlayEmail) {
        if (email) {
            side = static_cast<uint8_t>(1 - localSide_);
            order = turnOrderFlag_ ? 1 : 0;
        } else {
            order = turnOrderFlag_ ? 0 : 1;
        }
    } else if (playKind_ == kPlayNetwork) {
        order = 1;
    } else {
        order = humanPlayers_ == 2 && playKind_ == kPlayOneMachine && gBattle && gBattle->IsStarted() ? 1 : 0;
    }
    stream.WriteUInt8(side);
    stream.WriteUInt8(order);
    stream.WriteUInt8(gOperation ? 2 : 0);
    passwords_[kAxisSide].WriteToStream(stream);
    passwords_[kAlliedSide].WriteToStream(stream);
    gameName_.WriteToStream(stream);

    const bool plans = gBattle && HasComputerPlayerState(*gBattle);
    stream.WriteUInt8(plans ? 1 : 0);
    if (plans)
        WriteComputerPlayerState(*gBattle, stream);
    stream.WriteUInt16(sharedSeed_);
    stream.WriteUInt16(static_cast<uint16_t>(turnTimeLimit_ / 60000));
    for (int i = 0; i < Scenario::kBriefingTexts; ++i) {
        const Scenario::BriefingText* text = head ? &head->briefing[i] : nullptr;
        const bool present = text && text->present;
        stream.WriteUInt8(present ? 1 : 0);
        if (present) {
            stream.WriteUInt32(static_cast<uint32_t>(text->bytes.size()));
            if (!text->bytes.empty())
                stream.WriteBytes(text->bytes.data(), static_cast<int32_t>(text->bytes.size()));
        }
    }
    stream.WriteUInt8(kSavedGameRevision);
    if (email) {
        PString31 version;
        version.LoadResource(kStringVersion);
        version.WriteToStream(stream);
    }

    // The extension: readers skip what they do not know of it.
    stream.WriteUInt8(255);
    stream.WriteUInt8(autosaveReload_);
    stream.WriteUInt8(static_cast<uint8_t>(playKind_));
    stream.WriteZeros(kExtensionReserved);

    stream.WriteUInt8(gBattle ? 1 : 0);
    if (email)
        stream.WriteZeros(kEmailReserved);
    const bool events = email && gBattle && HasEventsToCarry(*gBattle);
    if (events && gBattle->GetBattlefield())
        gBattle->GetBattlefield()->SetLoadedFlag();
    if (gBattle)
        gBattle->Write(stream);
    stream.WriteUInt8(hasPassword_[kAlliedSide]);
    if (gOperation)
        gOperation->Write(stream);
    stream.WriteUInt8(hasPassword_[kAxisSide]);
    stream.WriteUInt8(events ? 1 : 0);
    if (events)
        gBattle->WriteEventList(stream);
}

bool Game::ReadSavedGame(FileStream& stream, SavedGameSummary* summary)
{
    // The game in progress is set aside, not deleted, until the whole file has been taken: a
    // damaged file must not cost the player the game they had. While the file is read the
    // globals name only what is being read.
    Battle* const oldBattle = gBattle;
    Operation* const oldOperation = gOperation;
    gBattle = nullptr;
    gOperation = nullptr;
    std::unique_ptr<Battle> battle;
    std::unique_ptr<Operation> operation;
    // The unit records of the file are read in the layout of its stored revision; once the file
    // is taken or refused, records are read in the current layout again.
    struct FormatLevelReset {
        ~FormatLevelReset() { gStreamFormatLevel = kCurrentStreamFormatLevel; }
    } formatLevelReset;

    auto refuse = [&](int32_t alert) {
        gBattle = nullptr;
        gOperation = nullptr;
        battle.reset();
        operation.reset();
        gBattle = oldBattle;
        gOperation = oldOperation;
        if (!summary) {
            // A file of another edition or a newer revision beeps; a turn file of another version
            // only shows the alert that both players should update.
            if (gApplication && alert != kAlertOtherVersion)
                gApplication->Beep();
            refusedFileAlert_ = alert;
            ShowAlert(alert);
        }
        return false;
    };
    auto takeOver = [&] {
        gBattle = nullptr;
        gOperation = nullptr;
        delete oldBattle;
        delete oldOperation;
        gBattle = battle.release();
        gOperation = operation.release();
        // An autosave written before belongs to the game just set aside.
        autosaveWritten_ = 0;
    };

    const uint8_t version = stream.ReadUInt8();
    const uint8_t revision = stream.ReadUInt8();
    if (stream.HasError())
        return refuse(kAlertDamagedFile);
    if (version > kSavedGameVersion)
        return refuse(9);
    if (revision > kSavedGameRevision)
        return refuse(10);
    const uint8_t inPlay = stream.ReadUInt8();
    const uint32_t turnsLeft = stream.ReadUInt32();
    const uint32_t unitCount = stream.ReadUInt32();
    const uint16_t force0 = stream.ReadUInt16();
    const uint16_t force1 = stream.ReadUInt16();
    PString127 title;
    title.ReadFromStream(stream);
    stream.Skip(kPlainHeadReserved);
    if (stream.HasError())
        return refuse(kAlertDamagedFile);
    if (summary) {
        summary->inPlay = inPlay != 0 ? 1 : 0;
        summary->turnsLeft = turnsLeft;
        summary->unitCount = unitCount;
        summary->dominantForce[0] = force0;
        summary->dominantForce[1] = force1;
        summary->name.Assign(title);
        std::fill(std::begin(summary->rawName), std::end(summary->rawName), uint8_t{0});
        std::copy_n(title.Data(), title.Length() + 1, summary->rawName);
        takeOver();
        return true;
    }

    ReadSettings read;
    read.humanPlayers = stream.ReadUInt8();
    read.localSide = stream.ReadUInt8();
    read.turnOrder = stream.ReadUInt8() == 0;
    read.operationCode = stream.ReadUInt8();
    if (stream.HasError() || read.humanPlayers > 2 || read.localSide > 2 ||
        (read.operationCode != 0 && read.operationCode != 2))
        return refuse(kAlertDamagedFile);
    read.passwords[kAxisSide].ReadFromStream(stream);
    read.passwords[kAlliedSide].ReadFromStream(stream);
    read.gameName.ReadFromStream(stream);

    ComputerPlayerState plans;
    const bool hasPlans = stream.ReadUInt8() != 0;
    if (hasPlans && !ReadComputerPlayerState(stream, plans))
        return refuse(kAlertDamagedFile);
    read.seed = stream.ReadUInt16();
    // Whole minutes, signed. No writer stores a negative limit; read as it stands, one would eat
    // into the turn clock's 75-second lead (-1 minute leaves 15 seconds a turn, -2 or less none,
    // so that every orders phase of a network game ended the moment it began). A damaged file's
    // negative limit therefore reads as none.
    const int16_t minutes = static_cast<int16_t>(stream.ReadUInt16());
    read.timeLimit = minutes > 0 ? minutes * 60000 : 0;
    for (Scenario::BriefingText& text : read.briefing)
        if (!ReadBriefingText(stream, text))
            return refuse(kAlertDamagedFile);
    read.revision = stream.ReadUInt8();
    if (stream.HasError())
        return refuse(kAlertDamagedFile);
    gStreamFormatLevel = read.revision;

    const bool email = stream.Mode() == kEmailReadMode;
    if (email) {
        PString31 theirs;
        theirs.ReadFromStream(stream);
        PString31 ours;
        ours.LoadResource(kStringVersion);
        if (stream.HasError())
            return refuse(kAlertDamagedFile);
        if (read.revision < kSavedGameRevision || theirs.ToInteger() != ours.ToInteger())
            return refuse(kAlertOtherVersion);
    }

    const uint8_t extension = stream.ReadUInt8();
    if (extension == 0) {
        read.autosaveReload = 0;
        read.playKind = 0;
        read.loadedPlayKind = 0;
    } else {
        read.autosaveReload = stream.ReadUInt8() != 0 ? 1 : 0;
        read.loadedPlayKind = stream.ReadUInt8();
        if (read.loadedPlayKind > 2)
            return refuse(kAlertDamagedFile);
        stream.Skip(kExtensionReserved);
    }

    const bool hasBattle = stream.ReadUInt8() != 0;
    if (email)
        stream.Skip(kEmailReserved);
    if (stream.HasError())
        return refuse(kAlertDamagedFile);
    if (hasBattle) {
        battle = std::make_unique<Battle>();
        gBattle = battle.get();
        if (!battle->Load(&stream, hasPlans ? &plans : nullptr) || stream.HasError())
            return refuse(kAlertDamagedFile);
    }
    read.hasPassword[kAlliedSide] = stream.ReadUInt8() != 0 ? 1 : 0;
    if (read.operationCode == 2) {
        operation = std::make_unique<Operation>();
        gOperation = operation.get();
        operation->Read(stream);
        if (stream.HasError())
            return refuse(kAlertDamagedFile);
    }
    read.hasPassword[kAxisSide] = stream.ReadUInt8() != 0 ? 1 : 0;
    const bool hasEvents = stream.ReadUInt8() != 0;
    if (stream.HasError() || (hasEvents && !battle))
        return refuse(kAlertDamagedFile);
    if (hasEvents && !battle->ReadEventList(stream))
        return refuse(kAlertDamagedFile);
    // A file with neither a battle nor an operation holds no game to play: taking it would end
    // the game on hand for nothing and leave the screens that follow without a game.
    if (!battle && !operation)
        return refuse(kAlertDamagedFile);

    // The whole file was taken: its game replaces the one set aside.
    takeOver();
    // The sides' strengths are not kept in the file: the panel and the surrender and cease-fire
    // rules read them before the next minute works them out.
    if (gBattle)
        gBattle->ComputeSideStrengths();
    humanPlayers_ = read.humanPlayers;
    SetLocalSide(read.localSide);
    turnOrderFlag_ = read.turnOrder ? 1 : 0;
    passwords_[kAxisSide].Assign(read.passwords[kAxisSide]);
    passwords_[kAlliedSide].Assign(read.passwords[kAlliedSide]);
    gameName_.Assign(read.gameName);
    if (!hostFlag_ || startingFromList_)
        sharedSeed_ = read.seed;
    turnTimeLimit_ = read.timeLimit;
    if (email)
        emailChecksum_ = stream.LastEmailCrc();
    autosaveReload_ = read.autosaveReload;
    loadedPlayKind_ = read.loadedPlayKind;
    if (read.playKind >= 0)
        playKind_ = read.playKind;
    hasPassword_[kAxisSide] = read.hasPassword[kAxisSide];
    hasPassword_[kAlliedSide] = read.hasPassword[kAlliedSide];

    if (gBattle && (gBattle->IsStarted() || gBattle->currentTurn >= 2))
        hasPassword_[kAxisSide] = hasPassword_[kAlliedSide] = 1;
    Scenario* holder = CurrentScenario();
    if (holder)
        for (int i = 0; i < Scenario::kBriefingTexts; ++i)
            holder->briefing[i] = std::move(read.briefing[i]);
    if (gBattle)
        gBattle->title.Assign(gameName_);
    if (gOperation)
        gOperation->title.Assign(gameName_);

    // Before the first shot every unit reports the casualties it carries in.
    const bool notBegun = gOperation ? gOperation->currentTurn <= 1 && (!gBattle || !gBattle->IsStarted())
                                     : gBattle && !gBattle->IsStarted();
    Scenario* units = gBattle ? static_cast<Scenario*>(gBattle) : gOperation;
    if (notBegun && units) {
        ObjectList& list = units->UnitList();
        for (int i = 0; i < list.Count(); ++i) {
            auto* unit = static_cast<Unit*>(list.GetAt(i));
            if (unit && unit->recordedCasualties < unit->casualties)
                unit->UpdateCasualtyCount();
        }
    }
    return true;
}

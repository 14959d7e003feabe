// From a scenario chosen on the selection screen to its first orders phase: the briefing, the
// battle options, the play mode and the password asked before the orders.
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/PictureButtons.h"
#include "framework/PicturePane.h"
#include "framework/PopupMenu.h"
#include "framework/Random.h"
#include "framework/TextPane.h"
#include "shell/BriefingText.h"
#include "shell/BriefingTextPane.h"
#include "shell/CaptionedRadioButton.h"
#include "shell/DialogPane.h"
#include "shell/Game.h"
#include "shell/GameOptions.h"
#include "shell/ShellStrings.h"

namespace {

constexpr int32_t kDialogWidth = 640;
constexpr int32_t kDialogHeight = 480;

constexpr uint32_t kBriefingPicture = 11150;
constexpr uint32_t kBackPicture = 11151;
constexpr uint32_t kEmblemPicture = 11152;
constexpr uint32_t kPreviousPicture = 11153;
constexpr uint32_t kNextPicture = 11154;
constexpr uint32_t kDonePicture = 11155;
constexpr uint32_t kOptionsPicture = 11115;
constexpr uint32_t kAxisPicture = 11110;
constexpr uint32_t kAlliedPicture = 11111;
constexpr uint32_t kPlayModePicture = 11168;
constexpr uint32_t kOkPicture = 11101;
// Per play mode, the picture beside its radio button: Axis side, Allied side.
constexpr uint32_t kModePictures[4][2] = {{11163, 11160}, {11161, 11161}, {11162, 11162}, {11167, 11166}};

constexpr uint16_t kPageSound = 150;
constexpr uint16_t kBackSound = 151;
constexpr uint16_t kDoneSound = 152;
constexpr uint16_t kSideSound = 153;

constexpr int32_t kCommandPreviousPage = 83;
constexpr int32_t kCommandNextPage = 84;
constexpr int32_t kCommandBack = 88;
constexpr int32_t kCommandAxis = 109;
constexpr int32_t kCommandAllied = 110;
constexpr int32_t kCommandPlayModeChosen = 111;
constexpr int32_t kCommandHideTimeLimit = 112;
constexpr int32_t kCommandShowTimeLimit = 113;
constexpr int32_t kCommandFirstMode = 114;

// Three-frame strips: normal, pressed, under the mouse.
constexpr int32_t kStripStyle = 3;
constexpr int32_t kGeneralText = 2;
// The text pane sits right of the page numbers; the button column is drawn over its right end.
constexpr int32_t kTextPaneLeft = 88;

// Battle options: labels end at this x, their pop-ups start 8 pixels to the right.
constexpr int32_t kLabelRight = 300;
constexpr int32_t kFirstChoiceTop = 250;
constexpr int32_t kChoiceStep = 34;

// Play mode rows.
constexpr int32_t kModeRowTop = 40;
constexpr int32_t kModeRowStep = 94;
constexpr int32_t kRadioLeft = 150;
constexpr int32_t kModePictureLeft = 360;

bool HasBriefing(int32_t index)
{
    const Scenario* scenario = CurrentScenario();
    return scenario && index >= 0 && index < Scenario::kBriefingTexts && scenario->briefing[index].present;
}

void WrapText(int32_t index, std::vector<std::string>& lines)
{
    const Scenario* scenario = CurrentScenario();
    if (!scenario || index < 0 || index >= Scenario::kBriefingTexts)
        return;
    const std::vector<uint8_t>& bytes = scenario->briefing[index].bytes;
    WrapBriefingText(bytes.data(), bytes.size(), lines);
}

PictureStripButton* AddStripButton(Pane* parent, uint32_t picture, int32_t x, int32_t y, int32_t command,
                                   uint16_t sound)
{
    auto* button = new PictureStripButton;
    button->Init(picture, kStripStyle, parent, x, y, command);
    button->SetClickSound(sound);
    return button;
}

// A full-screen pane the dialogs sit in: it takes every click while it is up.
Pane* NewDialogPane()
{
    auto* pane = new DialogPane;
    pane->Place(nullptr, 0, 0, 0, 0);
    pane->SetTransparent(true);
    pane->OpenAsWindow();
    return pane;
}

Pane* AddDialogBox(Pane* dialog, uint32_t picture)
{
    auto* box = new Pane;
    box->Place(dialog, -1, -1, kDialogWidth, kDialogHeight);
    if (gApplication)
        box->SetColour(gApplication->MakePixel(52, 56, 46));
    auto* art = new PicturePane;
    art->SetPicture(box, 0, 0, static_cast<int32_t>(picture));
    return box;
}

// A white label ending at x with its pop-up to the right; the texts come from consecutive string
// numbers.
PopupMenu* AddChoice(Pane* box, int32_t y, int labelId, int firstItemId, int32_t count, int32_t selection)
{
    auto* label = new TextPane;
    label->PlaceWithResource(box, 20, y + 1, kLabelRight - 20, labelId);
    label->SetAlignment(1);
    label->fillBackground = 0;
    label->SetTransparent(true);
    std::vector<PString255> texts(static_cast<size_t>(count));
    std::vector<const char*> pointers;
    for (int32_t i = 0; i < count; ++i) {
        texts[static_cast<size_t>(i)].LoadResource(firstItemId + i);
        pointers.push_back(texts[static_cast<size_t>(i)].CString());
    }
    auto* popup = new PopupMenu;
    popup->Setup(box, kLabelRight + 8, y, count, pointers.data(), selection < 0 ? 0 : selection);
    return popup;
}

} // namespace

DialogPane::~DialogPane()
{
    if (gGame)
        gGame->ForgetDialogPane(this);
}

void Game::ForgetDialogPane(Pane* pane)
{
    if (dialogPane_ != pane)
        return;
    dialogPane_ = nullptr;
    for (PopupMenu*& popup : optionPopups_)
        popup = nullptr;
    timeLimitPopup_ = nullptr;
    passwordField_ = nullptr;
    passwordCancel_ = nullptr;
}

void Game::ForgetBriefingPane(BriefingTextPane* pane)
{
    if (briefingPane_ == pane)
        briefingPane_ = nullptr;
}

void Game::StartScenarioFromFile(FileStream* stream, const PString* fileName)
{
    if (!stream)
        return;
    refusedFileAlert_ = -1;
    const bool read = ReadSavedGame(*stream);
    stream->Close();
    delete stream;
    if (read && fileName)
        TakeSaveNameFrom(*fileName);
    if (!read) {
        if (gApplication)
            gApplication->RefreshScreen(true);
        mainScreenPane_ = nullptr;
        mainScreenBackground_ = nullptr;
        captionPane_ = nullptr;
        ShowMainScreen(true);
        // The new main screen took the refusal's alert down with the old screen: the player
        // still has to learn why the game did not open.
        if (refusedFileAlert_ >= 0)
            ShowAlert(refusedFileAlert_);
        refusedFileAlert_ = -1;
        return;
    }
    if (BriefingWanted(true, false)) {
        if (mainScreenPane_)
            mainScreenPane_->SetVisible(false);
        ShowBriefing(kGeneralText, false, false, 85, false);
        return;
    }
    if (gApplication)
        gApplication->RefreshScreen(true);
    ShowBattleOptionsDialog();
}

void Game::TakeSaveNameFrom(const PString& fileName)
{
    // Saving again offers the loaded game's own file, which is then replaced without the
    // question; the autosave is offered under the game's name so that it is not overwritten.
    PString255 base;
    base.Assign(fileName);
    Application::StripFileExtension(base);
    PString63 autosave;
    autosave.LoadResource(kStringAutosaveName);
    if (base.Equals(autosave))
        saveName_.Assign(gameName_);
    else
        saveName_.Assign(base);
}

bool Game::HasBriefingText(bool general, bool localSide) const
{
    return (general && HasBriefing(kGeneralText)) || (localSide && HasBriefing(localSide_));
}

bool Game::BriefingWanted(bool general, bool localSide) const
{
    if (!HasBriefingText(general, localSide))
        return false;
    if (gOperation)
        return !gBattle || gBattle->inSetup;
    return gBattle && gBattle->inSetup;
}

void Game::ShowBriefing(int32_t side, bool asNextBattle, bool keepScreen, int32_t doneCommand, bool redraw)
{
    int32_t index = asNextBattle ? kGeneralText : side;
    bool thenSide = asNextBattle;
    if (!HasBriefing(index)) {
        index = side;
        thenSide = false;
    }
    std::vector<std::string> lines;
    if (gOperation && asNextBattle) {
        PString63 heading;
        heading.LoadResource(kStringBattleNumber);
        heading.AppendNumber(gOperation->BattleNumber());
        heading.AppendResource(kStringBattleOf);
        heading.AppendNumber(gOperation->BattleCount());
        lines.emplace_back(heading.CString());
        // From the second battle on, where the last one left the front: the middle of the cell
        // the attacker's front stands in, counted from the edge the attack set out from.
        if (gOperation->BattleNumber() > 1) {
            PString255 front;
            front.LoadResource(kStringFrontStands);
            front.AppendNumber(
                static_cast<int32_t>((static_cast<float>(gOperation->advance) + 0.5f) * 20.0f));
            front.AppendResource(kStringFrontFromEdge);
            lines.emplace_back(front.CString());
        }
        lines.emplace_back();
    }
    WrapText(index, lines);
    if (thenSide) {
        while (lines.size() % kBriefingLinesPerPage != 0 && lines.size() < kMaxBriefingLines)
            lines.emplace_back();
        WrapText(side, lines);
    }
    if (redraw && gApplication)
        gApplication->RefreshScreen(!keepScreen);

    Pane* dialog = NewDialogPane();
    dialogPane_ = dialog;
    Pane* box = AddDialogBox(dialog, kBriefingPicture);
    auto* pageCount = new TextPane;
    PString31 count;
    count.AssignNumber(BriefingPageCount(lines.size()));
    pageCount->PlaceWithText(box, 61, 177, 20, count.CString());
    auto* pageNumber = new TextPane;
    pageNumber->PlaceWithText(box, 61, 144, 20, "1");
    for (TextPane* label : {pageCount, pageNumber}) {
        label->SetAlignment(0);
        label->SetTextColour(0, 0, 0);
        label->fillBackground = 0;
        label->SetTransparent(true);
    }
    auto* text = new BriefingTextPane;
    text->Setup(box, kTextPaneLeft, 0, std::move(lines), pageNumber);
    briefingPane_ = text;
    const bool generalAlone = index == kGeneralText && !thenSide;
    if (!generalAlone) {
        auto* emblem = new PicturePane;
        emblem->SetPicture(box, 5, 5, static_cast<int32_t>(kEmblemPicture));
    }
    AddStripButton(box, kPreviousPicture, 500, 259, kCommandPreviousPage, kPageSound);
    AddStripButton(box, kNextPicture, 500, 310, kCommandNextPage, kPageSound);
    if (side == kGeneralText && !asNextBattle && !keepScreen && playKind_ != kPlayNetwork)
        AddStripButton(box, kBackPicture, 508, 372, kCommandBack, kBackSound);
    AddStripButton(box, kDonePicture, 504, 422, doneCommand, kDoneSound)->MakeDefault();
}

void Game::ShowBattleOptionsDialog()
{
    dialogPane_ = nullptr;
    if (localSide_ == 0 || localSide_ == 1) {
        HandleCommand(localSide_ == 0 ? kCommandAxis : kCommandAllied);
        return;
    }
    Pane* dialog = NewDialogPane();
    dialogPane_ = dialog;
    Pane* box = AddDialogBox(dialog, kOptionsPicture);
    AddStripButton(box, kAxisPicture, 60, 30, kCommandAxis, kSideSound);
    AddStripButton(box, kAlliedPicture, 340, 30, kCommandAllied, kSideSound);

    int32_t y = kFirstChoiceTop;
    optionPopups_[kChoiceFogOfWar] =
        AddChoice(box, y, kStringFogOfWar, kStringFogExtreme, 4, 3 - options_[kOptionFogOfWar]);
    y += kChoiceStep;
    if (!gBattle || gBattle->sideSetupCount[kAxisSide] == 0) {
        optionPopups_[kChoiceComputerSetup] =
            AddChoice(box, y, kStringComputerSetup, kStringSetupFree, 2, 1 - options_[kOptionComputerSetup]);
        y += kChoiceStep;
    } else {
        options_[kOptionComputerSetup] = 1;
    }
    optionPopups_[kChoiceExperience] = AddChoice(box, y, kStringExperienceBonus, kStringExperienceNone, 4, 0);
    y += kChoiceStep;
    if (gBattle && gBattle->inSetup && (!gOperation || gOperation->BattleNumber() == 1) &&
        gBattle->playBalanceLock == 0 && gBattle->sideSetupCount[kAxisSide] == 0)
        optionPopups_[kChoicePlayBalance] =
            AddChoice(box, y, kStringPlayBalanceChoice, kStringBalanceFirst, kPlayBalanceCount, 6);
}

void Game::ShowPlayModeDialog()
{
    if (PopupMenu* fog = optionPopups_[kChoiceFogOfWar]) {
        options_[kOptionFogOfWar] = static_cast<int8_t>(3 - fog->Selection());
        if (PopupMenu* setup = optionPopups_[kChoiceComputerSetup])
            options_[kOptionComputerSetup] = static_cast<int8_t>(1 - setup->Selection());
        if (PopupMenu* experience = optionPopups_[kChoiceExperience]) {
            if (gBattle)
                gBattle->qualityBonus = experience->Selection();
            if (gOperation)
                gOperation->qualityBonus = experience->Selection();
        }
        if (PopupMenu* balance = optionPopups_[kChoicePlayBalance]) {
            const int32_t entry = balance->Selection();
            if (gBattle && entry >= 0 && entry < kPlayBalanceCount)
                gBattle->SetPlayBalance(kPlayBalancePercent[entry]);
        }
    }
    DeleteAndNull(dialogPane_);

    if (humanPlayers_ == 1) {
        DeleteAndNull(playModeGroup_);
        playKind_ = kPlayOneMachine;
        HandleCommand(kCommandPlayModeChosen);
        return;
    }
    if (playKind_ == kPlayNetwork && !hostFlag_) {
        DeleteAndNull(playModeGroup_);
        HandleCommand(kCommandPlayModeChosen);
        networkState_ = 6;
        return;
    }

    Pane* dialog = NewDialogPane();
    dialogPane_ = dialog;
    Pane* box = AddDialogBox(dialog, kPlayModePicture);
    DeleteAndNull(playModeGroup_);
    playModeGroup_ = new RadioGroup;
    // The computer can take the other side only of a game that has no players yet, and only of a
    // side without loads that have no engine of their own (vehicle class 5), which it cannot play.
    const SideNumber computerSide = SideNumber(localSide_ & 1).Other();
    const bool onePlayerShown = humanPlayers_ == 0 &&
                                !(gBattle && gBattle->SideHasFixedVehicle(computerSide)) &&
                                !(gOperation && gOperation->SideHasFixedVehicle(computerSide));
    const int32_t sideColumn = localSide_ == 1 ? 1 : 0;
    int32_t row = 0;
    for (int32_t mode = 0; mode < 4; ++mode) {
        const int32_t y = kModeRowTop + kModeRowStep * (onePlayerShown ? row : row - 1);
        auto* radio = new CaptionedRadioButton;
        radio->Setup(playModeGroup_, kStringOnePlayer + mode, box, kRadioLeft, y + 24,
                     mode == 3 ? kCommandShowTimeLimit : kCommandHideTimeLimit);
        radio->SetClickSound(kPageSound);
        auto* picture = new PictureStripButton;
        picture->Init(kModePictures[mode][sideColumn], 5, box, kModePictureLeft, y, kCommandFirstMode + mode);
        picture->SetClickSound(kPageSound);
        if (mode == 0 && !onePlayerShown) {
            radio->SetVisible(false);
            picture->SetVisible(false);
        }
        ++row;
    }
    playModeGroup_->SelectIndex(onePlayerShown ? 0 : 1);

    std::vector<PString255> texts(kTimeLimitCount);
    std::vector<const char*> pointers;
    for (int32_t i = 0; i < kTimeLimitCount; ++i) {
        texts[static_cast<size_t>(i)].LoadResource(kStringTimeLimitFirst + i);
        pointers.push_back(texts[static_cast<size_t>(i)].CString());
    }
    timeLimitPopup_ = new PopupMenu;
    timeLimitPopup_->Setup(box, kRadioLeft, kDialogHeight - 52, kTimeLimitCount, pointers.data(), 0);
    timeLimitPopup_->SetVisible(false);
    auto* ok = new PictureStripButton;
    ok->Init(kOkPicture, kStripStyle, box, kDialogWidth - 130, kDialogHeight - 52, kCommandPlayModeChosen);
    ok->SetClickSound(kDoneSound);
    ok->MakeDefault();
}

bool Game::ApplyPlayMode()
{
    if (playModeGroup_) {
        const int32_t choice = playModeGroup_->IndexOfCurrent();
        const bool twoBefore = humanPlayers_ == 2;
        if (!twoBefore) {
            humanPlayers_ = choice > 0 ? 2 : 1;
            if (choice < 2)
                playKind_ = kPlayOneMachine;
        }
        if (twoBefore || choice > 1)
            playKind_ = choice - 1;
        if (timeLimitPopup_ && timeLimitPopup_->IsVisible()) {
            const int32_t entry = timeLimitPopup_->Selection();
            if (entry >= 0 && entry < kTimeLimitCount)
                turnTimeLimit_ = kTimeLimitMinutes[entry] * 60000;
        }
        timeLimitPopup_ = nullptr;
        DeleteAndNull(dialogPane_);
        DeleteAndNull(playModeGroup_);
        if (humanPlayers_ == 2) {
            if (playKind_ == kPlayEmail) {
                saveName_.Assign(gPbemFolderName);
                if (loadedPlayKind_ == kPlayNetwork)
                    turnOrderFlag_ = 1;
            } else if (playKind_ == kPlayOneMachine && gBattle && !gBattle->inSetup) {
                turnOrderFlag_ = 0;
            }
        }
    }
    if (!(playKind_ == kPlayNetwork && gBattle && !gBattle->inSetup)) {
        SeedRandomFromClock();
        sharedSeed_ = static_cast<uint16_t>(RandomInt(65535));
    }
    if (playKind_ == kPlayNetwork && gBattle) {
        const int32_t other = 1 - (localSide_ & 1);
        // The opponent still has units to place whose graphics this machine has not loaded. No
        // battle fills the set-up counts (see Battle::sideSetupCount), so this stays 0 and the
        // options dialog offers both its set-up choices.
        graphicsReload_ =
            !gBattle->sideSetupDone[SideNumber(other)] && gBattle->sideSetupCount[SideNumber(other)] != 0 ? 1
                                                                                                          : 0;
    }
    return true;
}

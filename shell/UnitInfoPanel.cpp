// The unit information panel's set-up, its buttons and picture panes, and their states.
#include "shell/UnitInfoPanel.h"

#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/PString.h"
#include "framework/PicturePane.h"
#include "framework/PictureResource.h"
#include "shell/Game.h"
#include "shell/UnitInfoPanes.h"
#include "units/GameDataTables.h"
#include "units/StreamFormat.h"
#include "units/Unit.h"

namespace {

constexpr uint32_t kPanelPictureKind = 1;
constexpr int32_t kSurrendered = 2;
constexpr int32_t kCeaseFireWanted = 1;

// Positions are relative to the panel. The three picture numbers and the command are handed
// unchanged to the button's Init.
struct ButtonPlace {
    int32_t x, y;
    int32_t disabled, pressed, flagged;
    int32_t command;
};
// Five rows for an array of seven buttons: slots 5 and 6 of buttons_ stay null, so loops over all
// the buttons must test each pointer.
constexpr ButtonPlace kButtonPlaces[5] = {
    {361, 0, 2426, 2414, 2415, 94},   {361, 21, 2427, 2417, 2418, 95}, {361, 42, 2428, 2420, 2421, 103},
    {361, 63, 2429, 2423, 2424, 106}, {313, 64, 2425, 2411, 2412, 90},
};
struct PicturePlace {
    int32_t x, y, picture;
};
// Rows 5 and 6 repeat the places of rows 2 and 3 with another picture. They are alternates, and
// UpdateButtonVisibility hides one of each pair according to the side's state.
constexpr PicturePlace kPicturePlaces[UnitInfoPanel::kPicturePanes] = {
    {361, 0, 2413},  {361, 21, 2416}, {361, 42, 2419}, {361, 63, 2422},
    {313, 64, 2410}, {361, 42, 2420}, {361, 63, 2423},
};

// The panel's own pictures beside the weapon pictures: flags, plates, marks, bars and terrain.
constexpr int32_t kOwnPictures[] = {
    420,  425,  426,  1020, 1025, 1026, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1008, 1009, 1010,
    1011, 1012, 1019, 1047, 1048, 1049, 1050, 1051, 1052, 1055, 1062, 1063, 1066, 1067, 1068, 1069,
    1078, 1080, 1081, 1082, 1083, 1085, 1086, 1087, 1088, 1089, 1090, 1091, 1092, 1093, 1098, 25300,
};
// Both ends of a range are loaded, so {1030, 1035} stands for six pictures.
constexpr int32_t kPictureRanges[][2] = {
    {1030, 1035}, {1040, 1044}, {1070, 1077}, {1094, 1096}, {2392, 2407}, {25090, 25097}, {25100, 25126},
};

} // namespace

UnitInfoPanel::UnitInfoPanel() = default;

// The panel owns the pictures in loaded_ and deletes them here. The Battle's pointer is cleared
// only while it still names this panel, so destroying an old panel cannot wipe the pointer to its
// successor.
UnitInfoPanel::~UnitInfoPanel()
{
    for (auto& [number, picture] : loaded_)
        DeleteAndNull(picture);
    if (gBattle && gBattle->statusPanel == this)
        gBattle->statusPanel = nullptr;
}

// Zero and negative numbers mean no picture and are ignored. A number already in the map is not
// loaded twice, which lets weapon codes share a picture. A picture that failed to load keeps its
// entry too: it is not tried again, and Picture() filters it out.
void UnitInfoPanel::LoadPicture(int32_t number)
{
    if (number <= 0 || loaded_.count(number))
        return;
    auto* picture = new PictureResource;
    picture->Load(kPanelPictureKind, static_cast<uint32_t>(number), 0, 0);
    loaded_[number] = picture;
}

const PictureResource* UnitInfoPanel::Picture(int32_t number) const
{
    const auto it = loaded_.find(number);
    if (it == loaded_.end() || !it->second->IsLoaded())
        return nullptr;
    return it->second;
}

void UnitInfoPanel::Init(Pane* parent)
{
    for (auto& b : buttons_)
        b = nullptr;
    for (auto& p : pictures_)
        p = nullptr;
    updating_ = 0;
    Place(parent, 0, 6, kWidth, kHeight);
    if (gApplication)
        SetColour(gApplication->MakePixel(25, 25, 25));

    // Children in their order: the picture panes lie under the buttons of their places.
    auto picture = [this](int i) {
        auto* pane = new PicturePane;
        pane->SetPictureKind1(this, kPicturePlaces[i].x, kPicturePlaces[i].y, kPicturePlaces[i].picture);
        pictures_[i] = pane;
    };
    auto button = [this](int i) {
        const ButtonPlace& b = kButtonPlaces[i];
        auto* made = new PanelPictureButton;
        made->Init(static_cast<uint32_t>(b.disabled), static_cast<uint32_t>(b.pressed),
                   static_cast<uint32_t>(b.flagged), this, b.x, b.y, 0, 0, b.command);
        buttons_[i] = made;
    };
    // The order of creation sets the stacking. Alternates 5 and 6 are made before buttons 2 and 3,
    // so they lie under them just as pictures 2 and 3 do.
    picture(0);
    button(0);
    picture(1);
    button(1);
    picture(2);
    picture(5);
    button(2);
    picture(3);
    picture(6);
    button(3);
    picture(4);
    button(4);

    const Battle* battle = gBattle;
    const int32_t region = battle ? battle->Region() : 0;
    const int32_t weather = battle ? battle->weatherCode : 0;
    const int32_t ground = battle ? battle->GroundCondition() : 0;
    const int32_t temperature = battle ? battle->Environment() : 0;
    // Weather codes 2 and 3 share a picture: 2 gives 2440 + 2 = 2442 and 3 gives 2439 + 3 = 2442,
    // after which 4 gives 2443. Without a battle all four values are 0, so the first picture of
    // each group is used.
    const int32_t numbers[kConditionPanes] = {2430 + region, weather <= 2 ? 2440 + weather : 2439 + weather,
                                              2450 + ground, 2460 + temperature};
    constexpr int32_t kConditionPlaces[kConditionPanes][2] = {{453, 0}, {135, 0}, {135, 44}, {225, 0}};
    for (int i = 0; i < kConditionPanes; ++i) {
        auto* pane = new PicturePane;
        pane->SetPictureKind1(this, kConditionPlaces[i][0], kConditionPlaces[i][1], numbers[i]);
        conditions_[i] = pane;
    }
    // Made after the condition panes, whose weather and ground pictures start at x 135, so that it
    // lies over them and takes the mouse there.
    hoverPane_ = new ConditionsHoverPane(this);
    hoverPane_->Place(this, 135, 0, 88, 61);
    hoverPane_->SetColour(Colour());
    hoverPane_->TakeMouse();

    for (int32_t number : kOwnPictures)
        LoadPicture(number);
    for (const auto& range : kPictureRanges)
        for (int32_t n = range[0]; n <= range[1]; ++n)
            LoadPicture(n);
    // Codes below 70 take their picture from the small arms table, so a row with picture 12 gives
    // 25012. A code without a row, or with a negative picture, keeps 0, which LoadPicture ignores.
    // Codes 70 and 71 are not looked up and have fixed pictures.
    for (int32_t code = 0; code < 72; ++code) {
        int32_t number = 0;
        if (code < 70) {
            const int32_t p = gSmallArmTable.Contains(code) ? gSmallArmTable.Row(code).picture : -1;
            number = p >= 0 ? 25000 + p : 0;
        } else {
            number = code == 70 ? 25028 : 25016;
        }
        weaponPictures_[code] = number;
        LoadPicture(number);
    }
}

bool UnitInfoPanel::ShowsBattleSummary() const
{
    if (!gBattle || !gBattle->selectedUnit)
        return true;
    Unit* unit = gBattle->selectedUnit;
    return !unit->active && !unit->IsMobile();
}

// The flag stays set across both calls, so a nested call returns at once. It is dropped, not
// queued.
void UnitInfoPanel::Update()
{
    if (updating_)
        return;
    updating_ = 1;
    UpdateButtonVisibility();
    Invalidate();
    updating_ = 0;
}

// Both shares are stored before the one update, so the redraw never mixes a new share with an old
// one. The added half makes cutting to a whole number round: 0.276 is kept as about 28.1.
void UnitInfoPanel::SetSideShares(float share0, float share1)
{
    shares_[kAxisSide] = StoredPercent(share0);
    shares_[kAlliedSide] = StoredPercent(share1);
    Update();
}

// Everything is first shown or hidden together, and the last loop then hides single pictures. The
// order matters: that loop never shows anything, so an alternate hidden by an earlier state comes
// back only through the first pass.
void UnitInfoPanel::UpdateButtonVisibility()
{
    const bool summary = ShowsBattleSummary();
    for (PanelPictureButton* b : buttons_)
        if (b)
            b->SetVisible(summary);
    for (PicturePane* p : pictures_)
        if (p)
            p->SetVisible(summary);
    for (PicturePane* p : conditions_)
        if (p)
            p->SetVisible(summary);
    if (!summary)
        return;

    // Reached only for the summary, and the shell must exist by then. With a single human player
    // and a busy battle, the other side's state is used instead of the local side's.
    const BattleShell& shell = *gBattleShell;
    SideNumber side(shell.LocalSide() & 1);
    if (shell.HumanPlayers() == 1 && gBattle && gBattle->busy)
        side = side.Other();
    const int32_t state = gBattle ? gBattle->sideState[side] : 0;
    const bool battleScreen = shell.ScreenMode() == kScreenModeBattle;
    // While the scenario editor runs, only the key help answers and the side states change no
    // picture.
    const bool editor = gScenarioEditorActive;
    // A running operation is asked for its briefings before the battle. Entry 2 counts for either
    // side, the others only for the local side, which is not swapped here as it is for the state.
    const Scenario* scenario = gOperation ? static_cast<const Scenario*>(gOperation) : gBattle;
    const bool briefing =
        scenario && (scenario->briefing[2].present || scenario->briefing[shell.LocalSide() & 1].present);

    // Slot 0 is enabled in every case. Slot 1 also needs a briefing, and slots 1 and up need a
    // screen other than the battle screen and no editor.
    for (int i = 0; i < kPicturePanes; ++i) {
        PicturePane* pane = pictures_[i];
        if (!pane)
            continue;
        bool enabled = true;
        if (i == 1)
            enabled = !battleScreen && !editor && briefing;
        else if (i >= 2)
            enabled = !battleScreen && !editor;
        if (buttons_[i])
            buttons_[i]->SetEnabled(enabled);
        if (!enabled || !gBattle || editor)
            continue;
        // State 2 swaps picture 2 for 5, and state 1 swaps picture 3 for 6. In any other state
        // both alternates are hidden.
        const bool hide = (i == 2 && state == kSurrendered) || (i == 5 && state != kSurrendered) ||
                          (i == 3 && state == kCeaseFireWanted) || (i == 6 && state != kCeaseFireWanted);
        if (hide)
            pane->SetVisible(false);
    }
}

// fmod keeps the sign, so -45 becomes 315 and gives point 14. The result is cut, not rounded to
// the nearest point: 40 / 22.5 is about 1.78 and gives 1. The small addition keeps float error
// from dropping an exact multiple to the point below, and the final modulo turns a 16, as from
// 359.9, back into 0.
int32_t UnitInfoPanel::CompassPoint(float degrees)
{
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f)
        d += 360.0f;
    return static_cast<int32_t>(d / 22.5f + 0.01f) % 16;
}

// All four lines are cleared first, so without a battle, or for a value outside its range, the
// caller gets an empty line and not old text.
void UnitInfoPanel::ConditionLines(PString63 (&lines)[4])
{
    for (int i = 0; i < 4; ++i)
        lines[i].Clear();
    const Battle* battle = gBattle;
    if (!battle)
        return;
    auto named = [](PString& line, int32_t first, int32_t count, int32_t value) {
        if (value >= 0 && value < count)
            line.LoadResource(first + value);
    };
    named(lines[0], 631, 8, battle->weatherCode);
    named(lines[1], 671, 9, battle->GroundCondition());
    named(lines[2], 641, 6, battle->Environment());
    named(lines[3], 651, 4, battle->conditionL);
    // The direction is added only to a wind line that has text and a value other than 0. A
    // direction of 90 degrees is point 4 and appends resource 705.
    if (battle->conditionL != 0 && lines[3].Length() > 0) {
        lines[3].AppendChar(' ');
        lines[3].AppendResource(701 + CompassPoint(battle->direction));
    }
}

void UnitInfoPanel::PanelPicture(int32_t, const PictureResource* picture, int32_t x, int32_t y, bool centreX,
                                 bool centreY)
{
    if (picture)
        DrawPictureAligned(picture, x, y, centreX, centreY);
}

void UnitInfoPanel::PanelText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font,
                              uint8_t r, uint8_t g, uint8_t b, int32_t shadow)
{
    if (shadow > 0)
        DrawTextShadowed(text, x, y, align, font, r, g, b, 0, 0, 0, shadow > 1);
    else
        DrawText(text, x, y, align, font, r, g, b);
}

void UnitInfoPanel::PanelFill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t r, uint8_t g,
                              uint8_t b)
{
    const uint16_t pixel = gApplication ? gApplication->MakePixel(r, g, b) : 0;
    FillRect(Rect{left, top, right, bottom}, pixel);
}

// The number is passed on even when the lookup gives null, so an override of PanelPicture still
// learns which picture was asked for.
void UnitInfoPanel::Show(int32_t number, int32_t x, int32_t y, bool centreX, bool centreY)
{
    PanelPicture(number, Picture(number), x, y, centreX, centreY);
}

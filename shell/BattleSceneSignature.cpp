#include "shell/BattleSceneSignature.h"

#include "battle/Battle.h"
#include "framework/Application.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/Wind.h"
#include "shell/BattleViewPane.h"
#include "shell/Game.h"
#include "shell/GameOptions.h"
#include "units/Unit.h"
#include "units/UnitStateDigest.h"

namespace {

// The replay's view: effects and units move with its clock even while it stands.
constexpr int32_t kReplayScreenMode = 8;
constexpr int32_t kNetworkPlay = 2;
// Trees sway below this view level; rain and snow show below the other.
constexpr int32_t kNoSwayLevel = 4;
constexpr int32_t kNoPrecipitationLevel = 5;
// Even a scene that seems still is drawn again this often, so that a change the signature does
// not see shows late rather than never.
constexpr uint32_t kLongestStill = 1000;

// The unit's own state, which unit it is and whom it aims at and answers to (by address: the
// same within the run), and the states its men's figures are drawn in.
void AddUnit(StateDigest& h, const Unit& u)
{
    h.Add(&u);
    AddUnitState(h, u);
    h.Add(u.target);
    h.Add(u.headquarters);
    for (const MemberRecord& m : u.members) {
        h.Add(m.state);
        h.Add(m.member);
    }
}

// True while something on the battlefield moves by itself from frame to frame.
bool SceneMoves(const Battlefield& map, const Battle& battle, SideNumber side)
{
    if (!gGame || !gApplication)
        return true;
    if (gGame->ScreenMode() == kReplayScreenMode || battle.computing || gApplication->BusyLevel() > 0)
        return true;
    if (map.LevelTransition() != 0.0f || map.FollowTarget() || map.ShakeAmplitude() > 0.0f)
        return true;
    if (battle.EffectList().Count() > 0 || (map.SmokeClouds() && map.SmokeClouds()->Count() > 0))
        return true;
    const int32_t level = map.ViewLevel(side);
    const int32_t weather = battle.weatherCode;
    const bool precipitation = weather == 2 || weather == 3 || weather == 6 || weather == 7;
    if (precipitation && level < kNoPrecipitationLevel && gGame->Option(kOptionWeatherGraphics) > 0)
        return true;
    // Trees near the eye sway in the wind (the last frame drew one swaying).
    if (gTreesSwayed && level < kNoSwayLevel)
        return true;
    // The network lines count down and the chat lines expire.
    if (gGame->PlayKind() == kNetworkPlay)
        return true;
    // A message stands for a while, then the mode line comes back.
    const auto* view = dynamic_cast<const BattleViewPane*>(map.ViewPane());
    return view && view->messageShown;
}

uint64_t gDrawnSignature = 0;
uint32_t gDrawnAt = 0;
const Battlefield* gDrawnMap = nullptr;

} // namespace

uint64_t BattleSceneSignature(const Battlefield& map)
{
    const Battle* battle = gBattle;
    if (!battle || !gGame || !gApplication)
        return 0;
    const SideNumber side = gGame->ViewedSide();
    if (SceneMoves(map, *battle, side))
        return 0;
    StateDigest h;
    h.Add(&map);
    h.Add(side.Value());
    h.Add(map.CameraX(side));
    h.Add(map.CameraY(side));
    h.Add(map.CameraHeading(side));
    h.Add(map.ViewLevel(side));
    h.Add(map.ViewState());
    h.Add(map.ToolMode());
    h.Add(map.MarkerUnit());
    h.Add(map.cursorUnit);
    h.AddBytes(gGame->Options(), kOptionsBlockSize);
    h.Add(gGame->ScreenMode());
    h.Add(battle->selectedUnit);
    h.Add(battle->selectedIndex);
    h.Add(battle->groupSelection);
    h.Add(battle->currentTurn);
    h.Add(battle->inSetup);
    h.Add(battle->plottingOrder);
    h.Add(battle->foxholesToPlace);
    h.Add(battle->playbackMode);
    int32_t x = 0, y = 0;
    gApplication->CursorPosition(x, y);
    h.Add(x);
    h.Add(y);
    ObjectList& units = battle->UnitList();
    h.Add(units.Count());
    for (int i = 0; i < units.Count(); ++i)
        AddUnit(h, *static_cast<const Unit*>(units.GetAt(i)));
    return h.value == 0 ? 1 : h.value;
}

void NoteBattleSceneDrawn(const Battlefield& map, uint32_t now)
{
    gDrawnSignature = BattleSceneSignature(map);
    gDrawnAt = now;
    gDrawnMap = &map;
}

bool BattleSceneChanged(const Battlefield& map, uint32_t now)
{
    if (gDrawnMap != &map || gDrawnSignature == 0 || now - gDrawnAt >= kLongestStill)
        return true;
    return BattleSceneSignature(map) != gDrawnSignature;
}

bool BattleViewDrawsOnRequest()
{
    const Battlefield* map = gBattle ? gBattle->GetBattlefield() : nullptr;
    return map && map->ViewPane() && map->ViewPane()->IsVisible();
}

// Battle sounds placed in the scene: one-shot and looping sounds at a map point or following a
// unit, the battlefield's two lists of them, and the shake a loud one near the camera gives.
#include "models/BattleSound.h"

#include <cmath>

#include "battle/BattleEvent.h"
#include "battle/BattleSoundTables.h"
#include "battle/GameContext.h"
#include "battle/OptionBytes.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "units/Unit.h"

namespace {

// The engine and track loops a vehicle replaces when it starts a new one.
bool IsUnitLoopSound(const SoundObject& sound)
{
    return sound.Class() == 3 || sound.Class() == 14;
}

// Heard from high above, wherever the aircraft seems to be.
constexpr float kAircraftHeight = -500.0f;
// Within this distance a loud sound shakes the camera fully.
constexpr float kShakeNear = 30.0f;
constexpr float kShakeThreshold = 0.05f;

// A battlefield whose terrain was never finished has no lists: the sound ends at once.
void Keep(PointerList* list, SoundObject* sound)
{
    if (list)
        list->Append(sound);
    else
        delete sound;
}

Unit* FollowedUnit(RootObject* item)
{
    auto* sound = dynamic_cast<PositionalSound*>(item);
    return sound ? sound->unit : nullptr;
}

} // namespace

void PositionalSound::PlaceInView(float px, float py, float pz)
{
    Renderer* r = gRenderer;
    if (!r) {
        SetPosition(px, py, pz);
        return;
    }
    // The camera matrix places the eye in the world; its inverse (a turn and a move) takes the
    // point into the eye's frame.
    const float(&c)[4][4] = r->cameraMatrix.m;
    Matrix view;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            view.m[i][j] = c[j][i];
    for (int j = 0; j < 3; ++j)
        view.m[3][j] = -(c[3][0] * c[j][0] + c[3][1] * c[j][1] + c[3][2] * c[j][2]);
    r->PushMatrix();
    r->Current() = view;
    SetPosition(px, py, pz);
    r->PopMatrix();
}

void PositionalSound::InitAt(uint32_t number, int32_t code, float px, float py, float pz)
{
    InitVolume(number, code);
    unit = nullptr;
    x = px;
    y = py;
    z = pz;
    UpdatePosition();
    Start();
}

void PositionalSound::InitOnUnit(uint32_t number, int32_t code, Unit* followed)
{
    InitVolume(number, code);
    unit = followed;
    UpdatePosition();
    Start();
}

void BattleSound::InitVolume(uint32_t number, int32_t code)
{
    range = SoundRangeForCode(code);
    const int32_t group = SoundKindGroup(code);
    InitWithVolume(number, group, range, SoundGroupPriority(group));
}

void BattleSound::UpdatePosition()
{
    float px = x, py = y, pz = z;
    if (unit) {
        unit->GetApparentPosition(&px, &py, &pz);
        if (unit->kind == Unit::kAircraft)
            pz = kAircraftHeight;
    }
    PlaceInView(px, py, pz);
}

void BattleSoundB::InitVolume(uint32_t number, int32_t code)
{
    range = SoundRangeForCode(code);
    const int32_t group = SoundKindGroup(code);
    InitWithVolumeFine(number, group, range, SoundGroupPriority(group));
}

void BattleSoundB::UpdatePosition()
{
    float px = x, py = y, pz = z;
    if (unit)
        unit->GetApparentPosition(&px, &py, &pz);
    PlaceInView(px, py, pz);
}

void Battlefield::PlayBattleSound(const BattleEvent& event)
{
    const SideNumber side = gGameContext ? gGameContext->ViewedSide() : kAxisSide;
    const float* at = event.sidePosition[side].data();
    const auto code = static_cast<int16_t>(event.soundCode);
    Unit* unit = event.sourceUnit;
    if (event.playAlways) {
        if (unit)
            StopUnitSounds(unit);
        auto* sound = new BattleSoundB;
        if (unit)
            sound->InitOnUnit(event.soundNumber, code, unit);
        else
            sound->InitAt(event.soundNumber, code, at[0], at[1], at[2]);
        Keep(secondTimedObjects_, sound);
        return;
    }
    auto* sound = new BattleSound;
    if (unit)
        sound->InitOnUnit(event.soundNumber, code, unit);
    else
        sound->InitAt(event.soundNumber, code, at[0], at[1], at[2]);
    Keep(timedObjects_, sound);

    if (!gGameContext || gGameContext->Option(kOptionCameraShake) == 0)
        return;
    const float dx = at[0] - CameraX(side), dy = at[1] - CameraY(side), dz = at[2] - cameraHeight_;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float k = (d <= kShakeNear ? 1.0f : std::pow(kShakeNear / d, 1.2f)) * event.volume;
    if (k > kShakeThreshold && k > shakeAmplitude_)
        shakeAmplitude_ = k;
}

void Battlefield::StopUnitSounds(Unit* unit)
{
    if (!unit || unit->kind != Unit::kVehicle || !secondTimedObjects_)
        return;
    PointerList& loops = *secondTimedObjects_;
    for (int32_t i = loops.Count() - 1; i >= 0; --i) {
        auto* sound = dynamic_cast<BattleSoundB*>(loops.GetAt(i));
        if (sound && sound->unit == unit && IsUnitLoopSound(*sound))
            loops.RemoveAt(i, true);
    }
}

void Battlefield::DropUnitSounds(const Unit* unit)
{
    if (!unit)
        return;
    for (PointerList* list : {timedObjects_, secondTimedObjects_}) {
        if (!list)
            continue;
        for (int32_t i = list->Count() - 1; i >= 0; --i)
            if (FollowedUnit(list->GetAt(i)) == unit)
                list->RemoveAt(i, true);
    }
}

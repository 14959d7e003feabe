#pragma once
// The compiled-in vehicle models and the two shapes of distant vehicles, and the state they are
// drawn with beside the shared model state of FigureDrawState.h.
#include <cstdint>

#include "models/geometry/MeshTypes.h"

class VehicleUnit;

// Filled by VehicleUnit::Draw before a model routine runs, valid only while that one vehicle is
// drawn: the vehicle, the turret's roll (exactly 0 rolls nothing), each track's travel in texture
// repeats (negative x, positive x).
extern VehicleUnit* gDrawnVehicle;
extern float gTurretTilt;
extern float gTrackScroll0;
extern float gTrackScroll1;
// Written by the model routines: x min, y min, x max, y max of the model's plan; a first value of
// kNoFootprint means there is none and the vehicle casts no shadow.
constexpr float kNoFootprint = 9999.0f;
extern float gModelFootprint[4];

// The six models over one sequence: tracks with their scroll, hull, turret turned and rolled,
// gun raised about its pivot, fire effect, recoil and barrel. Back-face culling is on after each
// and the matrix stack as before. The byte goes to every strip and fan.
void DrawVehicleModel36(bool partlyOutside);
void DrawVehicleModel43(bool partlyOutside);
void DrawVehicleModel102(bool partlyOutside);
void DrawVehicleModel126(bool partlyOutside);
void DrawVehicleModel127(bool partlyOutside);
void DrawVehicleModel128(bool partlyOutside);
// The open-topped model: a black group first, a matrix each for turret and gun, no footprint and
// no full-detail-only runs.
void DrawVehicleModel225(bool partlyOutside);
// The British models: the cruiser and infantry tanks, the carrier, the scout car, the lorry, the gun
// tractor and the long-gunned medium tank over the shared sequence (the carrier and the wheeled ones
// have hull runs only), and the open-topped destroyer with the long gun like model 225. Added to the
// six tracked models because the shipped British types carry model codes 140 to 147: sent to the
// fallback model 102 like any other unknown code, a lorry, a carrier or a scout car would show the
// player a turreted tank, and a long-gunned tank a short gun.
void DrawVehicleModel140(bool partlyOutside);
void DrawVehicleModel141(bool partlyOutside);
void DrawVehicleModel142(bool partlyOutside);
void DrawVehicleModel143(bool partlyOutside);
void DrawVehicleModel144(bool partlyOutside);
void DrawVehicleModel145(bool partlyOutside);
void DrawVehicleModel146(bool partlyOutside);
void DrawVehicleModel147(bool partlyOutside);
// The shapes of vehicles far away: the turreted one scaled by the drawn vehicle's size with its
// barrel length by gun size class; the other at its own size.
void DrawGenericTurretVehicle(bool partlyOutside);
void DrawGenericHullVehicle(bool partlyOutside);

using VehicleModelRoutine = void (*)(bool partlyOutside);
// The routine that draws a model code (after the date substitution); codes without a model of
// their own draw model 102. The British codes 140 to 147 have routines of their own (above).
VehicleModelRoutine VehicleModelRoutineFor(int32_t modelCode);

// The shared sequence over any of the six models' tables.
void DrawVehicleModel(const geometry::MeshModel& model, bool partlyOutside);
// The open-topped sequence of model 225 over a table of that form.
void DrawOpenTopVehicleModel(const geometry::MeshModel& model, bool partlyOutside);

// The barrel's front end of the distant turreted shape, in model units, by the type's gun size
// class; a class outside 0 to 2 takes the nearest.
float GenericBarrelFrontY(int32_t gunSizeClass);

// The body of a flame or flash: a closed sphere of radius 0.0173 in the current colour and alpha;
// the culling setting is left as found.
void DrawSphereMesh(bool partlyOutside);

#include "unitkinds/FigurePose.h"

namespace {

using Field = float (FigurePose::*)[FigurePose::kGroups];

constexpr Field kFieldOrder[FigurePose::kFields] = {
    &FigurePose::hipSpreadLeft,     &FigurePose::hipSpreadRight,    &FigurePose::hipBendLeft,
    &FigurePose::kneeBendLeft,      &FigurePose::hipBendRight,      &FigurePose::kneeBendRight,
    &FigurePose::shoulderRollLeft,  &FigurePose::shoulderRaiseLeft, &FigurePose::shoulderTurnLeft,
    &FigurePose::elbowBendLeft,     &FigurePose::shoulderRollRight, &FigurePose::shoulderRaiseRight,
    &FigurePose::shoulderTurnRight, &FigurePose::elbowBendRight,    &FigurePose::weaponTwist,
    &FigurePose::weaponPitch,       &FigurePose::weaponTurn,        &FigurePose::headTurn,
    &FigurePose::bodyDrop,          &FigurePose::bodyLean,          &FigurePose::bodyShift,
};

} // namespace

float* FigurePose::Field(int index)
{
    if (index < 0 || index >= kFields)
        index = 0;
    return this->*kFieldOrder[index];
}

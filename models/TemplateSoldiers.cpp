// The soldiers that stand in for a vehicle's crew: one template infantry unit per period, drawn
// at the crew's places in the vehicle's frame.
#include "map/Battlefield.h"
#include "models/FigureDrawState.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"

namespace {

// Model units of a vehicle in a metre, and a crew figure's figure units in a vehicle's unit.
constexpr float kVehicleUnit = 0.04f;
constexpr float kCrewScale = 0.00045f;

} // namespace

void Battlefield::DrawTemplateSoldier(int32_t kind, int32_t period, float px, float py, float pz,
                                      float heading, float poseAngle, bool partlyOutside, float viewSize,
                                      bool lowered)
{
    if (!gRenderer)
        return;
    Renderer& r = *gRenderer;
    r.PushMatrix();
    r.Translate(kVehicleUnit * px, kVehicleUnit * py, kVehicleUnit * pz);
    r.Scale(kCrewScale, kCrewScale, kCrewScale);
    r.RotateZ(heading);
    // Made by the vehicle's set-up for its force; a frame only looks it up.
    auto* soldier =
        period >= 0 && period < kModelUnits ? static_cast<InfantryUnit*>(modelUnits_[period]) : nullptr;
    if (soldier) {
        soldier->SetPose(kind, poseAngle, lowered);
        gDrawOnBattlefield = 0;
        soldier->Draw(partlyOutside, -1.0f, viewSize);
        gDrawOnBattlefield = 1;
    }
    r.PopMatrix();
}

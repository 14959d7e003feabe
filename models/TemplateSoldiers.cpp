// The soldiers that stand in for a vehicle's crew: one template infantry unit per period, drawn
// at the crew's places in the vehicle's frame.
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "models/FigureDrawState.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"

namespace {

// The drawing template's type row.
constexpr int32_t kTemplateType = 910;
// Model units of a vehicle in a metre, and a crew figure's figure units in a vehicle's unit.
constexpr float kVehicleUnit = 0.04f;
constexpr float kCrewScale = 0.00045f;

} // namespace

InfantryUnit* Battlefield::ModelUnit(int32_t force, int32_t period)
{
    if (period < 0 || period >= kTemplateSoldiers || !gInfantryTypeTable.Contains(kTemplateType))
        return nullptr;
    if (!templateSoldiers_[period]) {
        // A template is only ever drawn: its set-up leaves the simulation's draws as they were.
        const uint32_t kept = gRandom.State();
        auto* soldier = new InfantryUnit();
        soldier->InitialiseFromType(kTemplateType, force, 3, 0.0f, 0.0f, 0.0f);
        gRandom.Seed(kept);
        // The soldier keeps the look of its force's period; the slot is the vehicle's period.
        soldier->present = 1;
        soldier->figureAngle = 0.0f;
        for (auto& offset : soldier->figureOffset)
            offset[0] = offset[1] = 0.0f;
        templateSoldiers_[period] = soldier;
    }
    return templateSoldiers_[period];
}

void Battlefield::ReleaseModelUnits()
{
    for (int32_t i = kTemplateSoldiers - 1; i >= 0; --i) {
        delete templateSoldiers_[i];
        templateSoldiers_[i] = nullptr;
    }
}

void Battlefield::DrawFlatQuad(int32_t kind, int32_t period, float px, float py, float pz, float heading,
                               float poseAngle, bool partlyOutside, float viewSize, bool lowered)
{
    if (!gRenderer)
        return;
    Renderer& r = *gRenderer;
    r.PushMatrix();
    r.Translate(kVehicleUnit * px, kVehicleUnit * py, kVehicleUnit * pz);
    r.Scale(kCrewScale, kCrewScale, kCrewScale);
    r.RotateZ(heading);
    InfantryUnit* soldier = period >= 0 && period < kTemplateSoldiers ? templateSoldiers_[period] : nullptr;
    if (soldier) {
        soldier->SetPose(kind, poseAngle, lowered);
        gDrawOnBattlefield = 0;
        soldier->Draw(partlyOutside, -1.0f, viewSize);
        gDrawOnBattlefield = 1;
    }
    r.PopMatrix();
}

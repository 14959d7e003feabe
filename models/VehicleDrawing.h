#pragma once
// How a vehicle is drawn: the look chosen by how well the viewer knows it, where its crew show,
// and the pose of a man in a hatch.
#include <cstdint>

class VehicleUnit;
struct VehiclePartRecord;

// The drawn type and texture set (3 the own type; 2, 1 and 0 the types believed at visible status
// 4, 3 and below 3) and the angles the model is drawn with.
struct VehicleDrawChoice {
    int32_t drawnType = 0;
    int32_t textureSet = 0;
    float turretAngle = 0.0f;
    float gunElevation = 0.0f;
    float turretTilt = 0.0f;
};
VehicleDrawChoice ChooseVehicleDrawing(VehicleUnit& vehicle);

// The index of the vehicle's textures for a texture set (the vehicle keeps them own type first).
int32_t VehicleTextureVariant(int32_t textureSet);

// A crew pose timer (0 to 9,999) as the angle the man leans: -35 below 4,000, up to 35 by 5,000,
// held to 9,000 and back down after.
float CrewPoseAngle(int32_t timer);

// One crew figure to draw: its record position, whether it turns with the turret about its pivot,
// whether it is lowered into the hatch, and its pose.
struct CrewFigure {
    int32_t position = 0;
    int32_t kind = 0;
    bool turns = false;
    bool lowered = false;
    float poseAngle = 0.0f;
};
// The figures that show at the visible status, in drawing order; the count of those written.
int32_t PlanCrewFigures(VehicleUnit& vehicle, int32_t visibleStatus, const VehiclePartRecord& record,
                        CrewFigure out[2]);

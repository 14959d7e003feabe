#pragma once
#include <cstdint>

#include "framework/PointerList.h"

// One of a side's unit groups in the computer player's plan: the units (not owned), what the
// group is doing and where its centre lies. Kept by the Battle from turn to turn.
class PlanGroup : public ObjectList {
  public:
    PlanGroup();
    ~PlanGroup() override;

    // The kind's low 16 bits, the unit count, each unit as a unit reference. The centre is
    // recomputed on demand and not stored.
    void Write(FileStream& stream) override;

    int32_t kind = 0;
    float centreX = 0.0f;
    float centreY = 0.0f;
};

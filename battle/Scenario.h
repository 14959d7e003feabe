#pragma once
#include <cstdint>

#include "framework/RootObject.h"

class Battlefield;

// What a battle and an operation share: the map they are fought on and the conditions of the
// ground that the map's loading and the rules read.
class Scenario : public RootObject {
  public:
    Scenario() = default;
    ~Scenario() override;
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    Battlefield* GetBattlefield() const { return battlefield_; }
    // The scenario owns its map from now on; an earlier map is deleted.
    void SetBattlefield(Battlefield* battlefield);

    // 0 dry to 4 and above for mud and snow; heavy ground turns water into marsh.
    int32_t GroundCondition() const { return groundCondition_; }
    void SetGroundCondition(int32_t condition) { groundCondition_ = condition; }

    // The date fought, as YYMM (4306 = June 1943), years 41 to 45.
    int32_t date = 4306;

  private:
    Battlefield* battlefield_ = nullptr;
    int32_t groundCondition_ = 0;
};

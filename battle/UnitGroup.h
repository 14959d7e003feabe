#pragma once
#include <cstdint>

#include "framework/PointerList.h"
#include "framework/RootObject.h"

class FileStream;

// Units that are not on the battlefield yet: they arrive together at an entry point from a
// given turn on, with a given chance each turn.
class UnitGroup : public RootObject {
  public:
    UnitGroup();
    ~UnitGroup() override;
    UnitGroup(const UnitGroup&) = delete;
    UnitGroup& operator=(const UnitGroup&) = delete;

    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    // Whether the group arrives now: its turn has come and the chance draw allows it. The units
    // then belong to the Battle (or the Operation) and the list is empty.
    bool TryArrive();
    // Empties the list, deleting the units.
    void ClearUnits();
    // Every unit gives back its owned memory blocks.
    void ReleaseUnitData();

    ObjectList& Units() { return units_; }

    // First turn (battle number in an operation) at which the group may arrive; 0 or less never.
    int32_t arrivalTurn = 0;
    float chance = 0.0f;
    float x = 0.0f;
    float y = 0.0f;

  private:
    ObjectList units_;
};

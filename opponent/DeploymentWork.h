#pragma once
#include <cstdint>

#include "framework/PointerList.h"
#include "opponent/ComputerThinkingWindow.h"
#include "opponent/PlanningGlobals.h"
#include "units/Unit.h"

// What the deployment routines' files share.
namespace deployment {

// A unit's deployment state is its set-up zone (`Unit::setupZone`), the field the scenario, the
// set-up placement rule and saved games carry; 7 when it stays where it stands.
constexpr uint32_t kFixedInPlace = 7;
// Units waiting to be placed stand this far along x off the map.
constexpr float kOffMapShift = 99999.0f;

// A list for one step that only names its units (or groups).
class NamingList : public ObjectList {
  public:
    NamingList()
    {
        Initialize();
        DisownItems();
    }
};

inline Unit* UnitAt(const PointerList& list, int i)
{
    return static_cast<Unit*>(list.GetAt(i));
}

inline void AdvanceWindow()
{
    if (gThinkingWindow)
        gThinkingWindow->Advance();
}

} // namespace deployment

#pragma once
#include <cstdint>
#include <vector>

#include "map/SightUnits.h"
#include "map/UnitScreenGrid.h"

class PointerList;
class Unit;

// The battle's units that screen a sight line, as the plain scan of the list finds them (same
// units, same order, same values). While units stand still (a sight line memo is open, under
// whose rule nothing moves or changes) the screening units are gathered once, with a grid of
// their places, so that each line looks only at those near it. Otherwise only the list's
// vehicles are looked at: a unit's kind is fixed when it is made, so they are listed again only
// when the list's stamp moves or a unit is made (which may take a deleted one's address).
class ScreeningUnits {
  public:
    // Appends to out the screening units near the segment, in list order.
    void Collect(const PointerList& units, std::vector<UnitScreen>& out, float x1, float y1, float x2,
                 float y2);

    // The plain scan of the list.
    static void Scan(const PointerList& units, std::vector<UnitScreen>& out, float x1, float y1, float x2,
                     float y2);

    // A number naming the screening units as they stand now, while units stand still: Collect
    // answers every line the same, to the bit, while the number is the same, and a new number is
    // never one given before. 0 while units may move. The units are compared, not counted by
    // their writers: a still period whose units stand as in the one before keeps its number.
    uint64_t Generation(const PointerList& units);

  private:
    void GatherIfNew(const PointerList& units);
    void Gather(const PointerList& units);
    bool VehiclesListed(const PointerList& units) const;
    void ListVehicles(const PointerList& units);
    void ScanVehicles(std::vector<UnitScreen>& out, float x1, float y1, float x2, float y2) const;

    // The still period and list gathered from; 0 for none.
    uint64_t period_ = 0;
    const PointerList* list_ = nullptr;
    std::vector<UnitScreen> screens_;
    // The number of what screens_ holds (0 for nothing gathered), and a gathering compared to it.
    uint64_t generation_ = 0;
    std::vector<UnitScreen> fresh_;
    std::vector<UnitScreenGrid::Place> places_;
    UnitScreenGrid grid_;
    std::vector<int32_t> near_;
    // The list the vehicles were listed from, its stamp then and the count of units made then;
    // the vehicles in list order.
    const PointerList* vehiclesOf_ = nullptr;
    uint64_t vehiclesStamp_ = 0;
    uint64_t vehiclesMade_ = 0;
    std::vector<const Unit*> vehicles_;
};

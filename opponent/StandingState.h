#pragma once
#include "units/Unit.h"

// Where a unit and the two units it carries stand, to be put back exactly after a search has
// tried the unit at other points.
struct StandingState {
    struct Place {
        Unit* unit = nullptr;
        float x = 0.0f;
        float y = 0.0f;
        float facing = 0.0f;
        float height = 0.0f;
    };
    Place places[3];

    explicit StandingState(Unit& unit)
    {
        Keep(places[0], &unit);
        Keep(places[1], unit.passengers[0]);
        Keep(places[2], unit.passengers[1]);
    }
    static void Keep(Place& p, Unit* u)
    {
        if (!u)
            return;
        p = {u, u->x, u->y, u->facing, u->heightAboveGround};
    }
    void Restore()
    {
        if (places[0].unit)
            places[0].unit->SetPosition(places[0].x, places[0].y);
        for (Place& p : places) {
            if (!p.unit)
                continue;
            p.unit->x = p.x;
            p.unit->y = p.y;
            p.unit->facing = p.facing;
            p.unit->heightAboveGround = p.height;
        }
    }
};

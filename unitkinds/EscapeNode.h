#pragma once
#include <cstdint>
#include <memory>

#include "framework/RootObject.h"

class Unit;
class VehicleUnit;

// One point of a vehicle's search for ground its threat cannot observe: a tree of points 15 m
// apart, each with up to three onward points ahead, half left and half right of its bearing.
class EscapeNode : public RootObject {
  public:
    static constexpr int kChildren = 3;
    static constexpr float kStepMetres = 15.0f;

    // A root at the point, looking along the bearing (radians).
    EscapeNode(float px, float py, float nodeBearing);
    // A node 15 m from its parent along its own bearing (radians).
    EscapeNode(EscapeNode* parentNode, float nodeBearing);
    // The children go first, with their own children.
    ~EscapeNode() override;

    // Steps from the root (0 for the root).
    int32_t Depth() const;

    float x = 0.0f;
    float y = 0.0f;
    float bearing = 0.0f;
    std::unique_ptr<EscapeNode> children[kChildren];
    EscapeNode* parent = nullptr;
    uint8_t expanded = 0;
};

// What one planning call of the escape search keeps while it grows its trees.
struct EscapeSearch {
    Unit* worst = nullptr;
    VehicleUnit* vehicle = nullptr;
    bool found = false;
    EscapeNode* foundNode = nullptr;
    int32_t iterations = 0;
    // A broken crew flees off the map if it must.
    bool broken = false;
};

#pragma once
#include <cstdint>

#include "framework/RootObject.h"

// A smoke cloud that the battle lays on the map: it screens sight while it lasts and drifts
// with the wind.
class MapMark : public RootObject {
  public:
    // Bytes of one cloud in the map stream.
    static constexpr int kStreamBytes = 25;

    MapMark() = default;

    RootObject* Clone() const override;
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    float x = 0.0f;
    float y = 0.0f;
    // Wind drift so far, metres; worked out again after loading.
    float driftX = 0.0f;
    float driftY = 0.0f;
    // Absolute step (turn x 2,400 + step) at which the cloud appears, and how long it lasts.
    int32_t startStep = 0;
    int32_t lifetime = 0;
    // Whether a sight line being traced has entered the cloud: -1 not asked yet.
    int32_t crossing = -1;
    float radius = 0.0f;
    // How thickly it screens; 1.0 is full.
    float spread = 1.0f;
    // 0 a smoke screen, 1 a haze, 2 a cloud that drifts and thins out over its life.
    int32_t kind = 0;
    // The puff chain the smoke pass drew it with last frame, -1 when it was not drawn.
    int32_t columnHandle = -1;
};

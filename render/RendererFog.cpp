#include "render/Renderer.h"

bool Renderer::SetFogEnabled(bool on)
{
    if (on == gFogEnabled)
        return gFogEnabled;
    gFogEnabled = on;
    if (tableFog) {
        if (platform::Device3D* device = Device())
            device->SetFog(on);
    }
    return !on;
}

void Renderer::SetFogColor(float c1, float c2, float c3)
{
    // Each value is truncated to a count of 0..255; one out of 0..1 (or not a number) is held to
    // the nearer end, so no colour can spill into its neighbour's byte.
    const auto byte = [](float c) -> uint32_t {
        const float v = c * 255.0f;
        if (!(v > 0.0f))
            return 0;
        if (v >= 255.0f)
            return 255;
        return static_cast<uint32_t>(v);
    };
    if (platform::Device3D* device = Device())
        device->SetFogColor(byte(c3) << 16 | byte(c2) << 8 | byte(c1));
}

void Renderer::SetFogRange(float start, float end, float)
{
    if (platform::Device3D* device = Device())
        device->SetFogRange(start, end);
}

bool Renderer::StepTextureLevel(uint32_t* outLevel)
{
    if (outLevel)
        *outLevel = textureLevel;
    const bool wasShort = textureShort;
    if (wasShort)
        ++textureLevel;
    textureShort = false;
    return wasShort;
}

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
    // Each value is truncated to a count of 0..255. The frame's one caller passes a grey of 0.1,
    // 0.5 or 0.8, so nothing here ever leaves 0..1; were one to, it is held to the nearer end (not a
    // number to 0) rather than wrapped to its low eight bits, which would turn a grey a little
    // brighter than white into a near black one (1.2 would give 50) and fill nothing into a
    // neighbour's byte either way.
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

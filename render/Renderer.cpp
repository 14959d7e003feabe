#include "render/Renderer.h"

Renderer* gRenderer = nullptr;

Renderer::Renderer() = default;

Renderer::~Renderer() = default;

void Renderer::GetColorScale(float out[3]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = colorScale_[i];
}

void Renderer::SetColorScale(float r, float g, float b)
{
    colorScale_[0] = r;
    colorScale_[1] = g;
    colorScale_[2] = b;
}

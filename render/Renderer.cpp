#include "render/Renderer.h"

#include "framework/Application.h"
#include "framework/PString.h"
#include "platform/Device3D.h"
#include "platform/Font.h"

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

void Renderer::ReportVideoMemory()
{
    const platform::DeviceCaps caps = platform::Device3D::Caps();
    if (gApplication && gApplication->Client())
        gApplication->Client()->SetDetailLevel(static_cast<int32_t>(caps.videoMemoryBytes / 1024),
                                               caps.nonLocalTextures ? 1 : 0);
}

// The frame, viewport, cursor and 2-D primitives draw through the 3-D device; until it exists
// a frame has nothing to draw on.
bool Renderer::BeginFrame(int32_t)
{
    return true;
}

void Renderer::EndFrame() {}
void Renderer::SetViewport(int32_t, int32_t, int32_t, int32_t) {}
void Renderer::DrawCursor(int32_t, int32_t) {}
void Renderer::ShowCursor(bool) {}
void Renderer::DrawRect2D(const Rect&, uint16_t) {}
void Renderer::DrawLine2D(int32_t, int32_t, int32_t, int32_t, uint16_t, int32_t) {}
void Renderer::DrawText(const PString&, int32_t, int32_t, int32_t, int32_t, uint8_t, uint8_t, uint8_t) {}

int32_t Renderer::TextWidth(const PString* text, int32_t font) const
{
    if (!text)
        return 0;
    // The 3-D font has the metrics of the interface faces.
    return platform::TextWidth(font, text->CString(), text->Length());
}

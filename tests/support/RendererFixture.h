#pragma once
#include <filesystem>

#include "platform/Device3D.h"
#include "render/Renderer.h"
#include "support/AppFixture.h"

// A headless Application of 800 by 600 on the 3-D display: the device draws into the frame and
// gRenderer is set up with the program's generated pictures. The platform clock stands still at
// kClockStart (tests move it by hand).
class RendererFixture : public AppFixture {
  protected:
    static constexpr uint32_t kClockStart = 100000;

    void SetUp() override;
    void TearDown() override;

    Renderer& renderer() { return *gRenderer; }
    platform::Device3D& device() { return *app().GetD3DDevice(); }
    // The frame's pixel after every queued triangle is drawn.
    uint16_t PixelAt(int x, int y);
    // Fills the frame with one colour.
    void ClearFrame(uint16_t pixel);

  private:
    std::filesystem::path savedFolder_;
};

#include "tests/support/SceneFrame.h"

#include <gtest/gtest.h>

#include "framework/Application.h"
#include "map/Battlefield.h"
#include "platform/Device3D.h"
#include "platform/Surface.h"
#include "render/Renderer.h"

std::vector<uint16_t> DrawSceneFrame(Battlefield& map)
{
    EXPECT_TRUE(gRenderer->BeginFrame());
    map.DrawScene();
    gApplication->GetD3DDevice()->Flush();
    const platform::Surface565& f = gApplication->Frame();
    std::vector<uint16_t> out;
    out.reserve(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    for (int y = 0; y < f.height; ++y)
        out.insert(out.end(), f.Row(y), f.Row(y) + f.width);
    return out;
}

bool ScreenOfMapPoint(float x, float y, float z, int width, int height, int& sx, int& sy)
{
    if (!gRenderer->BeginFrame())
        return false;
    Battlefield::Current()->SetUpSceneCamera();
    float px = x, py = y;
    if (!gRenderer->ProjectPoint(&px, &py, z, false))
        return false;
    sx = static_cast<int>(px);
    sy = static_cast<int>(py);
    return sx >= 0 && sy >= 0 && sx < width && sy < height;
}

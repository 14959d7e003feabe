// The detail the 3-D display asks of this machine, and the client hooks that nothing calls.
#include <algorithm>
#include <cmath>

#include "framework/Application.h"
#include "framework/PString.h"
#include "render/Renderer.h"
#include "shell/Game.h"

namespace {

// Below this much (KB) a scaled amount is taken as this much.
constexpr int32_t kScaledFloor = 10240;

struct DetailStep {
    int32_t above; // exclusive
    int32_t level;
    int32_t second;
};

constexpr DetailStep kDetailSteps[] = {
    {23300, 0, 0}, {13100, 1, 0}, {10400, 2, 0}, {5900, 2, 1}, {4900, 3, 1}, {3200, 3, 2}, {2300, 4, 2},
};

} // namespace

void Game::ChooseDetailLevels(int32_t speed, bool scale, int32_t speedIndex, int32_t& level, int32_t& second)
{
    if (scale) {
        const double factor = std::clamp(speedIndex * 0.00009151698 + 0.9263799, 1.2, 2.0);
        speed = std::max(static_cast<int32_t>(std::trunc(speed * factor)), kScaledFloor);
    }
    level = 5;
    second = 2;
    for (const DetailStep& step : kDetailSteps) {
        if (speed > step.above) {
            level = step.level;
            second = step.second;
            return;
        }
    }
}

void Game::SetDetailLevel(int32_t speed, uint8_t scale)
{
    ChooseDetailLevels(speed, scale != 0, gApplication ? gApplication->CpuSpeed() : 0, detailLevel_,
                       modelDetail_);
    if (gRenderer) {
        gRenderer->SetTextureLevel(static_cast<uint32_t>(detailLevel_));
        gRenderer->ClearMipMapEnable();
    }
}

void Game::GetExtraText(PString& text)
{
    text.Clear();
}

bool Game::Hook17(int32_t)
{
    return true;
}

bool Game::Hook18(int32_t, int32_t, int32_t)
{
    return true;
}

bool Game::Hook19(int32_t)
{
    return true;
}

bool Game::Hook20(int32_t, int32_t)
{
    return true;
}

bool Game::Hook21()
{
    return true;
}

void Game::Hook22() {}

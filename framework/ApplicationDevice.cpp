// The 3-D display without a mode change: the device rasterizes into the off-screen surface the
// 2-D path draws on, so pictures and text blitted by the panes land in the frame it draws.
#include "framework/Application.h"
#include "platform/Device3D.h"
#include "render/Renderer.h"

bool Application::StartRenderer()
{
    DeleteAndNull(gRenderer);
    if (screenWidth_ <= 0 || screenHeight_ <= 0)
        return false;
    // The targets are set every time: the frame may have been made again since.
    if (frame_.View().width != screenWidth_ || frame_.View().height != screenHeight_)
        frame_.Resize(screenWidth_, screenHeight_);
    if (depthBuffer_.View().width != screenWidth_ || depthBuffer_.View().height != screenHeight_)
        depthBuffer_.Resize(screenWidth_, screenHeight_);
    if (!device3D_) {
        device3D_ = new platform::Device3D;
        hardwareDevice_ = platform::Device3D::Caps().hardware ? 1 : 0;
    }
    const platform::Surface565& depth = depthBuffer_.View();
    const platform::DepthTarget target{depth.pixels, depth.width, depth.height, depth.pitch};
    if (!device3D_->SetTargets(platform::ColorTarget::Of(frame_.View()), &target)) {
        ReleaseDisplay(false);
        return false;
    }
    gRenderer = new Renderer;
    if (!gRenderer->SetUp()) {
        DeleteAndNull(gRenderer);
        return false;
    }
    return true;
}

#include "dev/DevClient.h"

#include "framework/Application.h"
#include "framework/Pane.h"

void DevClient::HandleCommand(int32_t command)
{
    if (command == Application::kQuitQuestionCommand && gApplication)
        gApplication->Quit();
}

void DevClient::OnFrame()
{
    ++framesSeen_;
    if (frameLimit_ >= 0 && framesSeen_ >= frameLimit_ && gApplication)
        gApplication->Quit();
}

void DevClient::Idle()
{
    // A frame is drawn only when something changed; a frame count needs frames.
    if (frameLimit_ >= 0 && gApplication && gApplication->RootPane())
        gApplication->RootPane()->Invalidate();
}

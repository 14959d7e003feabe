#include "dev/DevClient.h"

#include "framework/Application.h"
#include "framework/DisplayChoice.h"
#include "platform/DisplayModes.h"
#include "framework/Pane.h"

void DevClient::GetDisplaySettings(uint8_t* record)
{
    ApplicationClient::GetDisplaySettings(record);
    if (frameLimit_ < 0)
        return;
    int width = 0, height = 0;
    platform::GetDesktopSize(width, height);
    record[DisplayRecord::k3DAccepted] = 1;
    record[DisplayRecord::kDisplayNoGuid] = 1;
    record[DisplayRecord::kDeviceNoGuid] = 1;
    DisplayRecord::SetInt(record, DisplayRecord::kWidth, width);
    DisplayRecord::SetInt(record, DisplayRecord::kHeight, height);
    DisplayRecord::SetInt(record, DisplayRecord::kRefreshRate, 0);
}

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

#include "framework/ApplicationClient.h"

#include "framework/Application.h"
#include "framework/PString.h"

void ApplicationClient::LoadPreferences() {}

void ApplicationClient::GetDisplaySettings(uint8_t* record)
{
    // No saved mode: both accepted-mode flags cleared, so the display test runs.
    record[0] = 0;
    record[1] = 0;
}

void ApplicationClient::SetDisplaySettings(const uint8_t*) {}
void ApplicationClient::SaveBeforeAbruptEnd() {}
void ApplicationClient::OnDisplayReady() {}
void ApplicationClient::OnDeactivate() {}
void ApplicationClient::OnActivate() {}
void ApplicationClient::HandleKey(uint8_t, uint8_t, int) {}
void ApplicationClient::HandleCommand(int32_t) {}
void ApplicationClient::OnFrame() {}
void ApplicationClient::Idle() {}
void ApplicationClient::SetDetailLevel(int32_t, uint8_t) {}

void ApplicationClient::GetExtraText(PString& text)
{
    text.AssignCString(nullptr);
}

bool ApplicationClient::Hook17(int32_t)
{
    return true;
}
bool ApplicationClient::Hook18(int32_t, int32_t, int32_t)
{
    return true;
}
bool ApplicationClient::Hook19(int32_t)
{
    return true;
}
bool ApplicationClient::Hook20(int32_t, int32_t)
{
    return true;
}
bool ApplicationClient::Hook21()
{
    return true;
}

void ApplicationClient::Hook22()
{
    if (gApplication)
        gApplication->Quit();
}

#pragma once
#include <cstdint>

#include "framework/RootObject.h"

class PString;

// The size of the display-settings record the Application and its client pass between them.
constexpr int kDisplaySettingsSize = 64;

// The interface through which the Application drives the one object it runs (the Game).
// Every hook has a default, so a client that overrides nothing still runs.
class ApplicationClient : public RootObject {
  public:
    // Reads the preferences, before the display is set up.
    virtual void LoadPreferences();
    // Fills the Application's display-settings record; the default clears the accepted-mode flags.
    virtual void GetDisplaySettings(uint8_t* record);
    // Takes the record back at quit so that it can be saved.
    virtual void SetDisplaySettings(const uint8_t* record);
    // The program ends without its teardown (the display went away): keep now what the teardown
    // would have saved.
    virtual void SaveBeforeAbruptEnd();
    // Called once, when the display is first taken.
    virtual void OnDisplayReady();
    virtual void OnDeactivate();
    virtual void OnActivate();
    // Arrow keys (codes 1 to 4), typed characters (flag: typed on the keypad) and system
    // characters (flag 1).
    virtual void HandleKey(uint8_t code, uint8_t flag, int extra);
    // The command of last resort: what no pane took.
    virtual void HandleCommand(int32_t command);
    // Once a frame, after the panes are drawn.
    virtual void OnFrame();
    // Once every event step.
    virtual void Idle();
    // The display's video memory in KB and a capability flag, for the choice of detail.
    virtual void SetDetailLevel(int32_t videoMemoryKb, uint8_t capability);
    virtual void GetExtraText(PString& text);
    virtual bool Hook17(int32_t value);
    virtual bool Hook18(int32_t a, int32_t b, int32_t c);
    virtual bool Hook19(int32_t value);
    virtual bool Hook20(int32_t a, int32_t b);
    virtual bool Hook21();
    // Asks the Application to quit.
    virtual void Hook22();
};

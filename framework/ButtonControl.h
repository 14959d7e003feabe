#pragma once
#include <cstdint>

#include "framework/PString.h"
#include "framework/Pane.h"

// Every clickable control: tracks its pressed look while the mouse is held, fires its command when
// released inside (or, with auto-repeat, on the press and then at each interval while held), plays
// its click sound, and may carry a caption and a value.
class ButtonControl : public Pane {
  public:
    ButtonControl();
    ~ButtonControl() override;

    void Init(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height);
    void InitWithCaption(int captionId, Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t command);

    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void MouseStillDown(int32_t x, int32_t y, bool inside, bool flag) override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;
    // Plays the click and sends the command up the pane chain.
    virtual void Fire();
    // The pressed look; redraws when it changes.
    virtual void SetHighlight(bool on);

    void SetCommand(int32_t code) { command_ = code; }
    int32_t Command() const { return command_; }
    void SetClickSound(uint16_t number) { clickSound_ = number; }
    // 0 turns auto-repeat off.
    void SetAutoRepeat(uint16_t intervalMs);
    // An empty or null text removes the caption.
    void SetCaption(const char* text);
    // 0 removes the caption.
    void SetCaptionResource(int id);
    // Null when there is none.
    const PString* Caption() const { return caption_; }
    uint32_t GetValue() const { return value_; }
    void SetValue(uint32_t v);
    bool IsSelected() const { return value_ == 1; }
    bool IsHighlighted() const { return highlighted_ != 0; }
    bool IsRedrawingForValue() const { return redrawingForValue_ != 0; }

  protected:
    bool AutoRepeatOn() const { return autoRepeat_ != 0; }

    uint32_t value_ = 0;
    int32_t extraValue_ = 0;
    int32_t extraValue2_ = 1;
    int32_t command_ = -1;
    uint16_t clickSound_ = 0;
    PString63* caption_ = nullptr;
    uint16_t repeatInterval_ = 0;
    uint32_t lastFire_ = 0;
    uint8_t highlighted_ = 0;
    uint8_t redrawingForValue_ = 0;
    uint8_t autoRepeat_ = 0;
};

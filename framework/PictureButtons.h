#pragma once
#include <cstdint>

#include "framework/PushButton.h"
#include "framework/RadioButton.h"

class PString;

class PictureResource;
class StringLabel;

// The looks of a picture button, drawn from a vertical strip of equal frames: 0 normal, 1 pressed
// or selected, 2 disabled (with a disabled look), the last the hover look (with one).
struct PictureButtonStyle {
    int32_t frames = 1;
    bool disabledLook = false;
    bool hoverLook = false;
};
// Styles 0 to 6; anything else is style 5 (one frame, no looks).
PictureButtonStyle PictureButtonStyleOf(int32_t style);

// The frame a picture button shows.
int32_t ChooseStripFrame(const PictureButtonStyle& style, bool enabled, bool pressed, bool hovering);

// A radio button drawn from a picture strip.
class PictureRadioButton : public RadioButton {
  public:
    ~PictureRadioButton() override;
    void Init(RadioGroup* group, uint32_t pictureId, int32_t style, Pane* parent, int32_t x, int32_t y,
              int32_t command);
    void SetEnabled(bool enabled) override;
    void Draw() override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;
    void MouseOver(int32_t x, int32_t y) override;
    void MouseLeave() override;
    int32_t CurrentFrame() const;
    bool IsHovering() const { return hovering_ != 0; }

  protected:
    PictureResource* picture_ = nullptr;
    PictureButtonStyle style_;
    uint8_t hovering_ = 0;
    uint8_t hoverResetOnce_ = 0;
};

// A push button drawn from a picture strip.
class PictureStripButton : public PushButton {
  public:
    ~PictureStripButton() override;
    void Init(uint32_t pictureId, int32_t style, Pane* parent, int32_t x, int32_t y, int32_t command);
    void SetEnabled(bool enabled) override;
    void Draw() override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;
    void MouseOver(int32_t x, int32_t y) override;
    void MouseLeave() override;
    void SetHighlight(bool on) override;
    int32_t CurrentFrame() const;
    bool IsHovering() const { return hovering_ != 0; }
    // Whether the button's picture could not be loaded and it is drawn plain.
    bool IsPlain() const;

  protected:
    // Without its picture: a framed box in the button's state, with the plain caption.
    void DrawPlain();
    virtual void PlainCaption(PString& caption) const;

    PictureResource* picture_ = nullptr;
    PictureButtonStyle style_;
    int32_t styleNumber_ = 0;
    uint8_t hovering_ = 0;
    uint8_t hoverResetOnce_ = 0;
};

// A push button with separate pictures for its disabled, pressed and flagged looks.
class ThreePictureButton : public PushButton {
  public:
    ~ThreePictureButton() override;
    // Ids of 0 load nothing; a width or height below 1 comes from the pictures.
    void Init(uint32_t disabledId, uint32_t pressedId, uint32_t flaggedId, Pane* parent, int32_t x, int32_t y,
              int32_t width, int32_t height, int32_t command);
    void SetEnabled(bool enabled) override;
    void Draw() override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;
    void MouseOver(int32_t x, int32_t y) override;
    void MouseLeave() override;
    void SetHighlight(bool on) override;
    void SetFlagged(bool on);
    bool IsFlagged() const { return flagged_ != 0; }

  protected:
    PictureResource* pictures_[3] = {nullptr, nullptr, nullptr};
    uint8_t flagged_ = 0;
};

// A picture strip button that shows its help text in a label while the mouse is over it.
class HintedControl : public PictureStripButton {
  public:
    void Init(uint32_t pictureId, int32_t style, Pane* parent, int32_t x, int32_t y, int32_t command,
              StringLabel* label, uint16_t helpId);
    void MouseOver(int32_t x, int32_t y) override;
    void MouseLeave() override;

  protected:
    void PlainCaption(PString& caption) const override;

  private:
    uint16_t helpId_ = 0;
    StringLabel* label_ = nullptr;
};

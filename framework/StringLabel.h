#pragma once
#include <cstdint>

#include "framework/PString.h"
#include "framework/PicturePane.h"

// A picture with one line of text from the string resources over it: a help line that controls
// fill while the mouse is over them.
class StringLabel : public PicturePane {
  public:
    void Init(Pane* parent, int32_t x, int32_t y, uint32_t pictureId, int16_t defaultId);
    // 0 shows the default string; another string is loaded and shown when it differs.
    void ShowString(int16_t id);
    void SetDefaultString(int16_t id) { defaultId_ = id; }
    void Draw() override;
    int16_t CurrentString() const { return currentId_; }
    const PString& Text() const { return text_; }

  private:
    static constexpr int32_t kPlainWidth = 800;
    static constexpr int32_t kPlainHeight = 26;

    int16_t defaultId_ = 0;
    int16_t currentId_ = -1;
    PString255 text_;
};

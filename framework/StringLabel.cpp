#include "framework/StringLabel.h"

void StringLabel::Init(Pane* parent, int32_t x, int32_t y, uint32_t pictureId, int16_t defaultId)
{
    SetPicture(parent, x, y, pictureId);
    defaultId_ = defaultId;
    currentId_ = -1;
    ShowString(0);
}

void StringLabel::ShowString(int16_t id)
{
    if (id == 0)
        id = defaultId_;
    if (id == currentId_)
        return;
    currentId_ = id;
    if (id != 0)
        text_.LoadResource(id);
    else
        text_.Clear();
    Invalidate();
}

void StringLabel::Draw()
{
    PicturePane::Draw();
    DrawTextShadowed(text_, Width() / 2, 16, 0, 2, 255, 255, 255, 100, 0, 0, false);
}

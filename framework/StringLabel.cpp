/*
 * Shows one line of resource text over a picture, loading it only when the wanted id changes.
 */
#include "framework/StringLabel.h"

#include "framework/PictureResource.h"

void StringLabel::Init(Pane* parent, int32_t x, int32_t y, uint32_t pictureId, int16_t defaultId)
{
    SetPicture(parent, x, y, pictureId);
    if (!Picture() || !Picture()->IsLoaded()) {
        // Without its picture the label keeps room for its line of text across the parent.
        Place(parent, x, y, parent ? parent->Width() : kPlainWidth, kPlainHeight);
        SetTransparent(true);
    }
    defaultId_ = defaultId;
    // Forgets the shown id, so that ShowString(0) loads the text again even when Init is repeated
    // with the same default.
    currentId_ = -1;
    ShowString(0);
}

void StringLabel::ShowString(int16_t id)
{
    if (id == 0)
        id = defaultId_;
    // Compared after 0 has become the default, so asking for the default twice loads it once.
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

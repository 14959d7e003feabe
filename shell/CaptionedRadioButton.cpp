#include "shell/CaptionedRadioButton.h"

#include "framework/Application.h"
#include "framework/PictureResource.h"

namespace {

constexpr int32_t kPlainWidth = 120;
constexpr int32_t kPlainHeight = 40;
// The caption's baseline above the bottom edge.
constexpr int32_t kCaptionRise = 7;
constexpr int32_t kCaptionFont = 0;

} // namespace

CaptionedRadioButton::~CaptionedRadioButton()
{
    delete pictures_[0];
    delete pictures_[1];
}

void CaptionedRadioButton::Setup(RadioGroup* group, int captionId, Pane* parent, int32_t x, int32_t y,
                                 int32_t command)
{
    pictures_[0] = new PictureResource;
    pictures_[1] = new PictureResource;
    const bool loaded = pictures_[0]->Load(0, kOffPicture, 0, 0);
    pictures_[1]->Load(0, kOnPicture, 0, 0);
    const int32_t width = loaded ? pictures_[0]->Width() : kPlainWidth;
    const int32_t height = loaded ? pictures_[0]->Height() : kPlainHeight;
    InitInGroup(group, captionId, parent, x, y, width, height, command);
}

void CaptionedRadioButton::CaptionColour(uint8_t& r, uint8_t& g, uint8_t& b) const
{
    if (!IsEnabled()) {
        r = g = b = 125;
    } else if (IsSelected() || IsHighlighted()) {
        r = 90;
        g = b = 0;
    } else {
        r = g = b = 0;
    }
}

void CaptionedRadioButton::Draw()
{
    const bool on = IsSelected() || IsHighlighted();
    PictureResource* picture = pictures_[on ? 1 : 0];
    const Rect bounds = GetLocalBounds();
    if (picture && picture->IsLoaded()) {
        DrawPicture(picture, 0, 0);
    } else if (gApplication) {
        // Without the pictures: a light plate, darker when on, so the choice still shows.
        FillRect(bounds, gApplication->MakePixel(on ? 190 : 220, on ? 180 : 215, on ? 150 : 195));
        FrameRect(bounds, gApplication->MakePixel(0, 0, 0));
    }
    if (const PString* caption = Caption()) {
        uint8_t r, g, b;
        CaptionColour(r, g, b);
        DrawText(*caption, bounds.Width() / 2, bounds.Height() - kCaptionRise, 0, kCaptionFont, r, g, b);
    }
}

/*
 * Runs a start picture through a wait, a fade in, a hold and a fade out, with Idle choosing the
 * stage from tick differences, so uneven idle calls do not change the pace. A mouse press or the
 * end of the hold goes through Dismiss, which starts the fade out. The end is reported through
 * finished_; nothing here deletes the pane.
 */
#include "shell/TitlePane.h"

#include <algorithm>

#include "framework/Application.h"
#include "framework/PicturePane.h"
#include "framework/PictureResource.h"
#include "framework/Timing.h"
#include "shell/Game.h"

TitlePane::TitlePane(int32_t pictureId, bool secondPicture)
{
    Place(nullptr, 0, 0, 0, 0);
    if (gApplication)
        SetColour(gApplication->MakePixel(0, 0, 0));
    TakeMouse();
    SetIdleInterval(0);
    picture_ = new PicturePane;
    picture_->SetPicture(this, -1, -1, pictureId);
    picture_->SetVisible(false);
    creationTime_ = TickCount();
    secondPicture_ = secondPicture ? 1 : 0;
    // Without its picture (told on the terminal when it was loaded) there is nothing to wait for
    // on a black screen.
    if (!picture_->Picture() || !picture_->Picture()->IsLoaded())
        finished_ = 1;
}

TitlePane::~TitlePane()
{
    // The game drops its pointer first, so it is not left holding a pane that is being destroyed.
    if (gGame)
        gGame->ForgetTitlePane(this);
    if (gApplication && !gApplication->IsQuitting()) {
        if (Pane* root = gApplication->RootPane())
            root->Invalidate();
    }
    if (gGame)
        gGame->ApplyOption(kOptionGamma);
}

bool TitlePane::IsPictureShowing() const
{
    return picture_ && picture_->IsVisible();
}

void TitlePane::ApplyBrightness(float brightness)
{
    if (brightness == brightness_)
        return;
    brightness_ = brightness;
    // A display whose gamma is applied as frames are shown needs a frame for each new level.
    if (picture_)
        picture_->Invalidate();
    if (gApplication)
        gApplication->SetGamma(gGame ? gGame->GammaFromOption() : 1.0f, brightness);
}

void TitlePane::Idle()
{
    const uint32_t now = TickCount();
    if (fading_) {
        // Unsigned subtraction gives the right span even if the tick counter wraps in between.
        const uint32_t elapsed = now - fadeStart_;
        if (elapsed > kFadeOutTime) {
            finished_ = 1;
            return;
        }
        // Falls from 1 to 0: 125 ms into the 250 ms fade gives 0.5.
        ApplyBrightness(1.0f - static_cast<float>(elapsed) * (1.0f / kFadeOutTime));
        return;
    }
    if (finished_)
        return;
    const uint32_t sinceStart = now - creationTime_;
    if (sinceStart <= kBlackTime)
        return;
    const uint32_t showing = sinceStart - kBlackTime;
    if (showing > kShowTime) {
        Dismiss(false);
        return;
    }
    // The level is set before the picture is made visible, so it does not flash up at full
    // brightness. 225 ms into the fade in gives 0.5.
    ApplyBrightness(std::min(1.0f, static_cast<float>(showing) / kFadeInTime));
    if (!picture_->IsVisible())
        picture_->SetVisible(true);
}

void TitlePane::Dismiss(bool byUser)
{
    if (byUser && gGame)
        gGame->DeleteTitleMusic();
    if (fading_ || finished_)
        return;
    if (IsPictureShowing()) {
        fading_ = 1;
        fadeStart_ = TickCount();
    } else {
        finished_ = 1;
    }
}

void TitlePane::MouseDown(int32_t, int32_t, bool, bool, bool)
{
    Dismiss(true);
}

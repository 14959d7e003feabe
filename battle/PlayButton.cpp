#include "battle/PlayButton.h"

#include "battle/Battle.h"
#include "framework/PictureResource.h"
#include "framework/RootObject.h"

namespace {
constexpr int32_t kPause = 13;
constexpr int32_t kPlay = 15;
} // namespace

PlayButton::~PlayButton()
{
    for (PictureResource*& picture : pictures_)
        DeleteAndNull(picture);
}

void PlayButton::Init(Pane* parent, int32_t x, int32_t y, const uint32_t pictureIds[4])
{
    for (int i = 0; i < 4; ++i) {
        DeleteAndNull(pictures_[i]);
        if (pictureIds[i] == 0)
            continue;
        pictures_[i] = new PictureResource;
        if (!pictures_[i]->Load(0, pictureIds[i], 0, 0))
            DeleteAndNull(pictures_[i]);
    }
    const int32_t width = pictures_[0] ? pictures_[0]->Width() : 32;
    const int32_t height = pictures_[0] ? pictures_[0]->Height() : 32;
    ButtonControl::Init(parent, x, y, width, height);
}

void PlayButton::Fire()
{
    if (!gBattle)
        return;
    if (gBattle->playbackMode == kPause) {
        if (gBattle->IsReplayFinished())
            return;
        SetCommand(kPlay);
    } else {
        SetCommand(kPause);
    }
    ButtonControl::Fire();
}

int32_t PlayButton::PictureFor(bool playing, bool finished, bool secondState)
{
    if (playing)
        return secondState ? 0 : 1;
    if (finished)
        return 2;
    return secondState ? 3 : 4;
}

int32_t PlayButton::CurrentPicture() const
{
    const bool playing = gBattle && gBattle->playbackMode != kPause;
    const bool finished = gBattle && gBattle->IsReplayFinished();
    return PictureFor(playing, finished, secondState_ != 0);
}

void PlayButton::Draw()
{
    const int32_t index = CurrentPicture();
    if (index > 0 && pictures_[index - 1])
        DrawPicture(pictures_[index - 1], 0, 0);
}

void PlayButton::Idle()
{
    // Paused, the play look alternates with its lit look; playing, the pause bars go on and off.
    // A replay paused at its end shows its end look steadily whatever the state.
    Toggle();
}

void PlayButton::Toggle()
{
    secondState_ = secondState_ ? 0 : 1;
    Invalidate();
    if (secondState_ && gBattle && gBattle->playbackMode != kPause && gBattle->replayPane)
        gBattle->replayPane->Invalidate();
}

#pragma once
#include "framework/SoundObject.h"

// A fire-and-forget sound on a plain channel. The manager owns it and deletes it at its slow
// service once the sound has played.
class OneShotSound : public SoundObject {
  public:
    OneShotSound(uint32_t number, int32_t soundClass);

    bool WantsUpdates() override { return true; }
};

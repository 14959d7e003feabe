#pragma once
#include "framework/SoundObject.h"

// A long sound read from its file while it plays through the one stream channel, once or
// looping. The caller owns it; deleting it stops it.
class StreamedSound : public SoundObject {
  public:
    StreamedSound(uint32_t number, int32_t soundClass, bool loop);
    ~StreamedSound() override;

    bool Start() override;
    void Stop() override;
    bool IsFinished() override;
    bool ChannelFinished() override;
    bool IsLooping() override { return loop_ != 0; }

    // Tries once more to start a stream that could not start before; on failure it stops for good.
    void Retry();

  private:
    uint8_t loop_;
};

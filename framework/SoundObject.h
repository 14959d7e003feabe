#pragma once
#include <cstdint>

#include "framework/RootObject.h"

class SoundChannel;
class SoundData;

// The base of every sound source: which sound it plays, how it ranks when there are more sounds
// than channels, and the channel it holds while it plays. Positional sources keep a level (the
// distance inside which they sound at full level) and their place in the camera's frame.
class SoundObject : public RootObject {
  public:
    SoundObject() = default;
    // Stops the source and takes it off the sound manager's lists.
    ~SoundObject() override;
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    // Plays the source on a plain channel; false when it got none or its sound would not play.
    virtual bool Start();
    // Gives the channel back, silencing it.
    virtual void Stop();
    // True when the source has nothing more to play.
    virtual bool IsFinished();
    // Told when the channel has played out; true when the source gives the channel up.
    virtual bool ChannelFinished();
    // Whether the manager keeps the source on its active list and deletes it once it finishes.
    virtual bool WantsUpdates();
    virtual bool IsLooping();
    // Among sources of one class, the larger the less important.
    virtual float GetRankDistance();
    // Moves a battle sound to where its source now stands; the base stays where it was put.
    virtual void UpdatePosition();

    // Sets the sound, class, level and class limit and registers with the manager. The level is
    // kept at 0.01 or more (0.001 in the fine form).
    void InitWithVolume(uint32_t number, int32_t soundClass, float level, int32_t classLimit);
    void InitWithVolumeFine(uint32_t number, int32_t soundClass, float level, int32_t classLimit);
    // Places the source at a world point, seen from the camera.
    void SetPosition(float x, float y, float z);

    uint32_t Number() const { return number_; }
    int32_t Class() const { return class_; }
    int32_t ClassLimit() const { return classLimit_; }
    SoundChannel* Channel() const { return channel_; }
    bool IsStreamed() const { return streamed_ != 0; }
    float Level() const { return level_; }
    float RelativeX() const { return relativeX_; }
    float RelativeY() const { return relativeY_; }
    float RelativeZ() const { return relativeZ_; }
    float ListenerDistance() const { return distance_; }

  protected:
    // Starts on a 3-D channel placed at the stored relative position and level.
    bool Start3D(uint8_t variant);
    // For positional sources that start again whenever their channel plays out: asks to be
    // started at the next slow service and gives the channel up.
    bool ChannelFinishedRestart();
    bool StartOnChannel(bool threeD, uint8_t variant);

    uint32_t number_ = 0;
    // Ranks the source (higher first) and groups the sources that are counted together.
    int32_t class_ = 0;
    // How many further sources of the class may hold channels.
    int32_t classLimit_ = 999;
    SoundChannel* channel_ = nullptr;
    SoundData* cacheRecord_ = nullptr;
    uint8_t streamed_ = 0;
    float level_ = 0.01f;
    float relativeX_ = 0.0f;
    float relativeY_ = 0.0f;
    float relativeZ_ = 0.0f;
    float distance_ = 0.0f;

  private:
    // A channel that stops clears the source's hold on it.
    friend class SoundChannel;
};

#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>

#include <cstdlib>

#include "platform/Audio.h"

namespace platform {

namespace {

ALCdevice* gDevice = nullptr;
ALCcontext* gContext = nullptr;
// Every successful open is matched by one close; the output goes when the last user closes it.
int gOpenCount = 0;

// How gently a positional voice fades: its level halves 2.5 reference distances beyond the
// reference distance.
constexpr float kRolloff = 0.4f;

ALenum FormatOf(int32_t channels)
{
    if (channels == 1)
        return AL_FORMAT_MONO16;
    if (channels == 2)
        return AL_FORMAT_STEREO16;
    return 0;
}

bool Succeeded()
{
    return alGetError() == AL_NO_ERROR;
}

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// A machine without a sound card is no news to the player: the game runs silent. The sound
// libraries would otherwise fill the terminal with their search for one. A user who asks for
// their messages (ALSOFT_LOGLEVEL) still gets them.
void QuietSoundLibraries()
{
    static bool done = false;
    if (done || std::getenv("ALSOFT_LOGLEVEL"))
        return;
    done = true;
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    // The library the sound library loads for ALSA, loaded first so that its error printer can
    // be silenced; it stays loaded, shared with the sound library.
    if (void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
        using SetHandler = int (*)(AlsaErrorHandler);
        if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
            set(IgnoreAlsaError);
    }
}

} // namespace

bool OpenAudio(const char* deviceName)
{
    if (gContext) {
        ++gOpenCount;
        return true;
    }
    QuietSoundLibraries();
    gDevice = alcOpenDevice(deviceName);
    if (!gDevice)
        return false;
    gContext = alcCreateContext(gDevice, nullptr);
    if (!gContext || !alcMakeContextCurrent(gContext)) {
        gOpenCount = 1;
        CloseAudio();
        return false;
    }
    // The listener stays at the origin looking down its own -z; sounds are placed relative to it.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alGetError();
    gOpenCount = 1;
    return true;
}

void CloseAudio()
{
    if (gOpenCount == 0 || --gOpenCount > 0)
        return;
    alcMakeContextCurrent(nullptr);
    if (gContext)
        alcDestroyContext(gContext);
    gContext = nullptr;
    if (gDevice)
        alcCloseDevice(gDevice);
    gDevice = nullptr;
}

bool IsAudioOpen()
{
    return gContext != nullptr;
}

bool GetAudioVoiceLimit(int32_t& limit)
{
    if (!gDevice)
        return false;
    ALCint mono = 0;
    ALCint stereo = 0;
    alcGetIntegerv(gDevice, ALC_MONO_SOURCES, 1, &mono);
    alcGetIntegerv(gDevice, ALC_STEREO_SOURCES, 1, &stereo);
    if (alcGetError(gDevice) != ALC_NO_ERROR || mono + stereo <= 0)
        return false;
    limit = mono + stereo;
    return true;
}

AudioVoice* AudioVoice::Create(bool positional)
{
    if (!gContext)
        return nullptr;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (!Succeeded())
        return nullptr;
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, positional ? kRolloff : 0.0f);
    alSourcef(source, AL_REFERENCE_DISTANCE, 1.0f);
    alGetError();
    return new AudioVoice(source);
}

AudioVoice::~AudioVoice()
{
    if (!gContext)
        return;
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    for (ALuint buffer : queued_)
        alDeleteBuffers(1, &buffer);
    for (ALuint buffer : spare_)
        alDeleteBuffers(1, &buffer);
    if (staticBuffer_)
        alDeleteBuffers(1, &staticBuffer_);
    alGetError();
}

void AudioVoice::DropQueue()
{
    // Detaching every buffer takes the whole queue off the source at once.
    alSourcei(source_, AL_BUFFER, 0);
    spare_.insert(spare_.end(), queued_.begin(), queued_.end());
    queued_.clear();
}

bool AudioVoice::SetSamples(const void* data, uint32_t bytes, int32_t channels, int32_t rate)
{
    const ALenum format = FormatOf(channels);
    if (!gContext || format == 0 || bytes == 0)
        return false;
    alGetError();
    alSourceStop(source_);
    DropQueue();
    if (!staticBuffer_) {
        alGenBuffers(1, &staticBuffer_);
        if (!Succeeded()) {
            staticBuffer_ = 0;
            return false;
        }
    }
    alBufferData(staticBuffer_, format, data, static_cast<ALsizei>(bytes), rate);
    if (!Succeeded())
        return false;
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(staticBuffer_));
    return Succeeded();
}

bool AudioVoice::Play(bool loop, uint32_t startByte)
{
    if (!gContext)
        return false;
    alGetError();
    alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // Set on a stopped voice, the offset takes effect when it starts.
    if (startByte > 0)
        alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(startByte));
    alSourcePlay(source_);
    return Succeeded();
}

void AudioVoice::Stop()
{
    if (!gContext)
        return;
    alSourceStop(source_);
    if (!queued_.empty())
        DropQueue();
    alGetError();
}

bool AudioVoice::IsPlaying() const
{
    if (!gContext)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return Succeeded() && state == AL_PLAYING;
}

bool AudioVoice::GetPlayByte(uint32_t& byte) const
{
    if (!gContext)
        return false;
    ALint offset = 0;
    alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
    if (!Succeeded() || offset < 0)
        return false;
    byte = static_cast<uint32_t>(offset);
    return true;
}

bool AudioVoice::SetPlayByte(uint32_t byte)
{
    if (!gContext)
        return false;
    alGetError();
    alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(byte));
    return Succeeded();
}

void AudioVoice::SetPosition(float x, float y, float z)
{
    if (!gContext)
        return;
    // The listener looks down -z; our frame looks down +z.
    alSource3f(source_, AL_POSITION, x, y, -z);
    alGetError();
}

void AudioVoice::GetPosition(float& x, float& y, float& z) const
{
    x = y = z = 0.0f;
    if (!gContext)
        return;
    ALfloat ax = 0.0f, ay = 0.0f, az = 0.0f;
    alGetSource3f(source_, AL_POSITION, &ax, &ay, &az);
    if (Succeeded()) {
        x = ax;
        y = ay;
        z = -az;
    }
}

void AudioVoice::SetReferenceDistance(float distance)
{
    if (!gContext)
        return;
    alSourcef(source_, AL_REFERENCE_DISTANCE, distance);
    alGetError();
}

float AudioVoice::GetReferenceDistance() const
{
    if (!gContext)
        return 0.0f;
    ALfloat distance = 0.0f;
    alGetSourcef(source_, AL_REFERENCE_DISTANCE, &distance);
    return Succeeded() ? distance : 0.0f;
}

bool AudioVoice::QueueSamples(const void* data, uint32_t bytes, int32_t channels, int32_t rate)
{
    const ALenum format = FormatOf(channels);
    if (!gContext || format == 0 || bytes == 0)
        return false;
    alGetError();
    if (queued_.empty()) {
        // A voice that held static samples must let go of them before it can queue.
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alSourcei(source_, AL_LOOPING, AL_FALSE);
    }
    ALuint buffer = 0;
    if (!spare_.empty()) {
        buffer = spare_.back();
        spare_.pop_back();
    } else {
        alGenBuffers(1, &buffer);
        if (!Succeeded())
            return false;
    }
    alBufferData(buffer, format, data, static_cast<ALsizei>(bytes), rate);
    if (Succeeded()) {
        alSourceQueueBuffers(source_, 1, &buffer);
        if (Succeeded()) {
            queued_.push_back(buffer);
            return true;
        }
    }
    spare_.push_back(buffer);
    return false;
}

int32_t AudioVoice::TakePlayedBlocks()
{
    if (!gContext || queued_.empty())
        return 0;
    ALint played = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &played);
    if (!Succeeded() || played <= 0)
        return 0;
    int32_t taken = 0;
    while (taken < played && !queued_.empty()) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        if (!Succeeded())
            break;
        // Blocks leave the queue in the order they entered it.
        queued_.erase(queued_.begin());
        spare_.push_back(buffer);
        ++taken;
    }
    return taken;
}

} // namespace platform

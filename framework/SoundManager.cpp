/*
 * Shares a fixed set of output channels among competing sounds. A source asks AcquireChannel for a
 * channel; when none is free, a temporary record of the request is ranked against the current
 * owners and the last in rank gives way. PeriodicUpdate does the slow work in order: it frees
 * played-out channels, deletes finished sources, and only then retries waiting streams and start
 * requests, so that these find the freed channels. Sources are held in lists by plain pointer, so
 * a source has to be unregistered before it goes away. Samples are cached on first use and kept
 * until the manager is destroyed.
 */
#include "framework/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/OneShotSound.h"
#include "framework/PString.h"
#include "framework/SoundChannel.h"
#include "framework/SoundData.h"
#include "framework/StreamedSound.h"
#include "framework/WaveFile.h"
#include "platform/Audio.h"

namespace {

constexpr int32_t kPlainChannels = 2;
// These two bound the fitted 3-D budget, before the limit of the output's voices is applied.
constexpr int32_t kFewestChannels = 4;
constexpr int32_t kMostChannels = 17;
// Mixing cost in percent of the processor, summed over the voices made: past this, no more 3-D
// channels once three exist. The output reports no cost per voice, so the sum stays 0.
constexpr int32_t kOverheadLimit = 26;

SoundChannel* ChannelOf(RootObject* item)
{
    return static_cast<SoundChannel*>(item);
}

SoundObject* SourceOf(RootObject* item)
{
    return static_cast<SoundObject*>(item);
}

// Higher classes first; inside a class, nearer first.
int CompareRank(RootObject* a, RootObject* b, void*)
{
    const SoundChannel* x = ChannelOf(a);
    const SoundChannel* y = ChannelOf(b);
    if (x->RankClass() != y->RankClass())
        return x->RankClass() > y->RankClass() ? -1 : 1;
    const float dx = x->RankDistance();
    const float dy = y->RankDistance();
    return dx < dy ? -1 : (dx > dy ? 1 : 0);
}

int CompareDropped(RootObject* a, RootObject* b, void*)
{
    return int(ChannelOf(a)->IsDropped()) - int(ChannelOf(b)->IsDropped());
}

// The same order as CompareRank, but read from the sources, since a start request has no channel
// yet.
int CompareRequests(RootObject* a, RootObject* b, void*)
{
    SoundObject* x = SourceOf(a);
    SoundObject* y = SourceOf(b);
    if (x->Class() != y->Class())
        return x->Class() > y->Class() ? -1 : 1;
    const float dx = x->GetRankDistance();
    const float dy = y->GetRankDistance();
    return dx < dy ? -1 : (dx > dy ? 1 : 0);
}

// Copies the pointers so that a loop can call code that changes the list. The objects themselves
// are not kept alive by it.
template <typename T> std::vector<T*> Snapshot(const PointerList& list)
{
    std::vector<T*> items;
    for (int i = 0; i < list.Count(); ++i)
        items.push_back(static_cast<T*>(list.GetAt(i)));
    return items;
}

} // namespace

int32_t SoundChannelBudget(int32_t speedIndex, bool capsKnown, int32_t voiceLimit)
{
    int32_t budget = kMostChannels;
    if (speedIndex <= 8000) {
        const double s = speedIndex;
        // The curve meets the upper bound at the cutoff: 8000 gives 17.99, cut to 17. An index of
        // 2000 gives 8.71, cut to 8, and 0 gives 3, which the clamp raises to 4.
        const double fitted = std::trunc(-1.106e-07 * s * s + 0.002653 * s + 3.85);
        budget = static_cast<int32_t>(std::clamp(fitted, double(kFewestChannels), double(kMostChannels)));
    }
    if (!capsKnown)
        return std::min(budget, 5);
    // The output's voices also serve the plain and stream channels.
    const int32_t mixable = std::max(8, std::min(voiceLimit - 3, voiceLimit));
    return std::min(budget, mixable);
}

SoundManager::SoundManager(const char* programFolder) : programFolder_(programFolder ? programFolder : "")
{
    // The three source lists are disowned because sources are deleted explicitly or by their
    // callers. The cache and the channel lists own their items, which the destructor deletes.
    cache_.Initialize();
    activeSources_.Initialize();
    activeSources_.DisownItems();
    plainChannels_.Initialize();
    threeDChannels_.Initialize();
    waitingSources_.Initialize();
    waitingSources_.DisownItems();
    startRequests_.Initialize();
    startRequests_.DisownItems();
}

void SoundManager::InitSound(int32_t speedIndex, const char* deviceName)
{
    // A second call while the output is open changes nothing, so channels are not made twice.
    if (audioOpen_ || !platform::OpenAudio(deviceName))
        return;
    audioOpen_ = 1;
    int32_t voiceLimit = 0;
    const bool capsKnown = platform::GetAudioVoiceLimit(voiceLimit);
    const int32_t budget = SoundChannelBudget(speedIndex, capsKnown, voiceLimit);

    // A plain voice that cannot be made is skipped, whereas the 3-D loop below ends at its first
    // failure.
    for (int32_t i = 0; i < kPlainChannels; ++i)
        if (platform::AudioVoice* voice = platform::AudioVoice::Create(false))
            plainChannels_.Append(new SoundChannel(voice, false, false));
    if (platform::AudioVoice* voice = platform::AudioVoice::Create(false))
        streamChannel_ = new SoundChannel(voice, false, true);
    int32_t overhead = 0;
    while (threeDChannels_.Count() < budget) {
        if (threeDChannels_.Count() >= 3 && overhead >= kOverheadLimit)
            break;
        platform::AudioVoice* voice = platform::AudioVoice::Create(true);
        if (!voice)
            break;
        threeDChannels_.Append(new SoundChannel(voice, true, false));
    }

    // The stream channel does not count here: without a plain or 3-D channel it is deleted too and
    // the output is closed again.
    available_ = enabled_ = (plainChannels_.Count() + threeDChannels_.Count() > 0);
    if (!available_) {
        DeleteAndNull(streamChannel_);
        platform::CloseAudio();
        audioOpen_ = 0;
    }
}

SoundManager::~SoundManager()
{
    // Sources go before channels, because stopping a channel writes to its owner. The flag makes
    // Unregister leave activeSources_ alone during the deletions, and the list, by then full of
    // dead pointers, is emptied without deleting.
    servicing_ = 1;
    waitingSources_.RemoveAll(false);
    startRequests_.RemoveAll(false);
    for (SoundObject* source : Snapshot<SoundObject>(activeSources_))
        delete source;
    activeSources_.RemoveAll(false);
    DeleteAndNull(streamChannel_);
    plainChannels_.RemoveAll(true);
    threeDChannels_.RemoveAll(true);
    cache_.RemoveAll(true);
    if (audioOpen_)
        platform::CloseAudio();
}

SoundChannel* SoundManager::PlainChannel(int32_t i) const
{
    return ChannelOf(plainChannels_.GetAt(i));
}

SoundChannel* SoundManager::ThreeDChannel(int32_t i) const
{
    return ChannelOf(threeDChannels_.GetAt(i));
}

std::string SoundManager::SoundPath(uint32_t number) const
{
    PString255 name;
    WaveFileName(name, number);
    // No separator is added, so the folder has to end with one.
    return programFolder_ + name.CString();
}

void SoundManager::PlaySound(uint32_t number, int32_t soundClass)
{
    if (!enabled_)
        return;
    OneShotSound* sound = new OneShotSound(number, soundClass);
    // Registering comes before starting, so that PeriodicUpdate can find the sound and delete it
    // once it reports itself finished, even if it got no channel.
    Register(sound);
    sound->Start();
}

StreamedSound* SoundManager::NewStreamedSound(uint32_t number, int32_t soundClass, bool loop)
{
    StreamedSound* sound = new StreamedSound(number, soundClass, loop);
    Register(sound);
    if (enabled_)
        sound->Start();
    else
        sound->ChannelFinished();
    return sound;
}

void SoundManager::PreloadSounds(int32_t count, const uint32_t* numbers, const uint8_t* variants)
{
    // A null numbers array loads nothing, and a null variants array means variant 0 throughout.
    for (int32_t i = 0; i < count && numbers; ++i)
        if (!GetCachedSound(numbers[i], variants ? variants[i] : 0))
            break;
}

void SoundManager::SetEnabled(bool on)
{
    if (!available_ || on == (enabled_ != 0))
        return;
    if (!on) {
        // All channels are collected first and then stopped through their owners, so each source
        // learns of it instead of just losing its voice. enabled_ changes only after that.
        std::vector<SoundChannel*> channels = Snapshot<SoundChannel>(plainChannels_);
        for (SoundChannel* channel : Snapshot<SoundChannel>(threeDChannels_))
            channels.push_back(channel);
        if (streamChannel_)
            channels.push_back(streamChannel_);
        for (SoundChannel* channel : channels)
            if (SoundObject* owner = channel->Owner())
                owner->Stop();
    }
    enabled_ = on;
}

void SoundManager::StopAll()
{
    if (!enabled_)
        return;
    SetEnabled(false);
    // Requests are dropped while sound is off; otherwise the next PeriodicUpdate would start them
    // again.
    startRequests_.RemoveAll(false);
    SetEnabled(true);
}

void SoundManager::ReclaimChannels()
{
    for (ObjectList* pool : {&plainChannels_, &threeDChannels_}) {
        for (SoundChannel* channel : Snapshot<SoundChannel>(*pool)) {
            SoundObject* owner = channel->Owner();
            // The owner is asked only when its voice has gone quiet, and a false answer lets it
            // keep the channel. The stream channel is not covered here, as its own ServiceStream
            // frees it.
            if (owner && !channel->IsPlaying() && owner->ChannelFinished())
                channel->Stop();
        }
    }
}

void SoundManager::SoundService()
{
    if (!enabled_)
        return;
    for (ObjectList* pool : {&plainChannels_, &threeDChannels_}) {
        for (int i = 0; i < pool->Count(); ++i) {
            SoundChannel* channel = ChannelOf(pool->GetAt(i));
            SoundObject* owner = channel->Owner();
            // Streamed sources are left out because their cursor moves through queued halves, not
            // through one looped sample.
            if (owner && owner->IsLooping() && !owner->IsStreamed())
                channel->WrapLoopCursor();
        }
    }
}

void SoundManager::ServiceStream()
{
    if (streamChannel_)
        streamChannel_->ServiceStream();
}

void SoundManager::PeriodicUpdate()
{
    if (!enabled_)
        return;
    ReclaimChannels();

    servicing_ = 1;
    // Finished sources are gathered before any is deleted, so IsFinished is not called on a
    // deleted object. Each leaves the active list here, since Unregister skips that list while
    // servicing_ is set.
    std::vector<SoundObject*> finished;
    for (SoundObject* source : Snapshot<SoundObject>(activeSources_))
        if (source->IsFinished())
            finished.push_back(source);
    for (SoundObject* source : finished) {
        activeSources_.Remove(source, false);
        delete source;
    }
    servicing_ = 0;

    std::vector<StreamedSound*> waiting = Snapshot<StreamedSound>(waitingSources_);
    // The list is emptied before the retries. A source that is put back through AddWaiting
    // meanwhile stays for the next update and is not tried twice in this one.
    waitingSources_.RemoveAll(false);
    for (StreamedSound* source : waiting)
        source->Retry();

    // Sorting puts sources of one class side by side, so remembering a single skipped class is
    // enough. With classes 5, 5 and 3, a failure of the first skips the second, but the third is
    // still tried. Skipped sources stay in the list.
    startRequests_.InsertionSort(CompareRequests, nullptr);
    bool skipping = false;
    int32_t skippedClass = 0;
    for (SoundObject* source : Snapshot<SoundObject>(startRequests_)) {
        // Once one source of a class finds no channel, the less important ones of it will not either.
        if (skipping && source->Class() == skippedClass)
            continue;
        source->Start();
        if (!source->Channel()) {
            skipping = true;
            skippedClass = source->Class();
        }
    }
}

SoundChannel* SoundManager::AcquireChannel(int32_t soundClass, int32_t classLimit, float rankDistance,
                                           bool threeD, bool streamed)
{
    if (!enabled_)
        return nullptr;
    // Played-out channels are freed first, so that a playing sound is not displaced while a silent
    // channel is still held.
    ReclaimChannels();
    if (streamed && !threeD) {
        // One stream at a time: a new one ends the old.
        if (streamChannel_)
            streamChannel_->Stop();
        return streamChannel_;
    }
    ObjectList& pool = threeD ? threeDChannels_ : plainChannels_;
    for (int i = 0; i < pool.Count(); ++i)
        if (!ChannelOf(pool.GetAt(i))->Owner())
            return ChannelOf(pool.GetAt(i));
    if (pool.Count() == 0)
        return nullptr;

    // Every channel in the pool has an owner at this point, so the ranking compares real sources
    // with the request. Say the owners are of class 3 and class 1, all within their limits: a
    // request of class 2 takes the channel of class 1, while a farther request of class 1 ranks
    // last itself and gets null.
    SoundChannel* record = SoundChannel::MakeRecord(soundClass, classLimit, rankDistance);
    pool.Append(record);
    RankChannels(pool);
    SoundChannel* last = ChannelOf(pool.GetAt(pool.Count() - 1));
    // The record must leave the pool on both paths, since it has no voice to play on. Removing it
    // also deletes it.
    pool.Remove(record, true);
    if (last == record)
        return nullptr;
    // Stopping clears the old owner's link, so the channel is handed over free.
    last->Stop();
    return last;
}

void SoundManager::RankChannels(ObjectList& pool)
{
    // Marks from an earlier ranking would otherwise still count, because the loop below reads
    // them.
    for (int i = 0; i < pool.Count(); ++i)
        ChannelOf(pool.GetAt(i))->SetMarks(false, false);
    pool.InsertionSort(CompareRank, nullptr);
    const int n = pool.Count();
    for (int i = 0; i + 1 < n; ++i) {
        SoundChannel* leader = ChannelOf(pool.GetAt(i));
        // An entry already counted behind a nearer one of its class does not lead a count of its
        // own.
        if (leader->IsCountedLater())
            continue;
        if (leader->RankClassLimit() < 1)
            leader->SetMarks(true, false);
        int32_t k = 0;
        for (int j = i + 1; j < n; ++j) {
            SoundChannel* later = ChannelOf(pool.GetAt(j));
            if (later->RankClass() != leader->RankClass())
                continue;
            // k counts the entries behind the leader, nearest first. With a limit of 2 the leader
            // and the next two stay unmarked, and the one after them is dropped. A limit of 0
            // drops the leader as well.
            ++k;
            later->SetMarks(later->IsDropped() || k > later->RankClassLimit(), true);
        }
    }
    // Dropped entries move behind all others, so a source over its class limit gives way before
    // one of a lower class that is within its own.
    pool.InsertionSort(CompareDropped, nullptr);
}

SoundData* SoundManager::GetCachedSound(uint32_t number, uint8_t variant)
{
    for (int i = 0; i < cache_.Count(); ++i) {
        SoundData* data = static_cast<SoundData*>(cache_.GetAt(i));
        if (data->Number() == number && data->Variant() == variant)
            return data;
    }
    SoundData* data = new SoundData(number, variant);
    // A failed load is not remembered, so the next request for the sound tries the file again.
    if (!data->Load(programFolder_.c_str())) {
        delete data;
        return nullptr;
    }
    cache_.Append(data);
    return data;
}

void SoundManager::Register(SoundObject* source)
{
    // Sources that want no updates are not listed, and a second registration is ignored, which
    // keeps a source from being deleted twice by PeriodicUpdate.
    if (source && source->WantsUpdates() && !activeSources_.Contains(source))
        activeSources_.Append(source);
}

void SoundManager::Unregister(SoundObject* source)
{
    // While servicing_ is set, the code doing the deletion takes care of the active list itself.
    // The other lists and the channels are cleared in either case.
    if (!servicing_)
        activeSources_.Remove(source, false);
    waitingSources_.Remove(source, false);
    startRequests_.Remove(source, false);
    // No channel may go on pointing at a source that is going away.
    for (ObjectList* pool : {&plainChannels_, &threeDChannels_})
        for (int i = 0; i < pool->Count(); ++i)
            if (ChannelOf(pool->GetAt(i))->Owner() == source)
                ChannelOf(pool->GetAt(i))->Stop();
    if (streamChannel_ && streamChannel_->Owner() == source)
        streamChannel_->Stop();
}

void SoundManager::AddStartRequest(SoundObject* source)
{
    // One entry per source is enough, however often it asks before the next update.
    if (source && !startRequests_.Contains(source))
        startRequests_.Append(source);
}

void SoundManager::RemoveStartRequest(SoundObject* source)
{
    startRequests_.Remove(source, false);
}

void SoundManager::AddWaiting(StreamedSound* source)
{
    // Null and repeated entries are ignored, so each source gets one retry per update.
    if (source && !waitingSources_.Contains(source))
        waitingSources_.Append(source);
}

// Keeps the replay from asking for more simultaneous sounds than the machine can voice: in each
// half second, the least important kinds of sound are dropped once the budget is spent.
#include <algorithm>
#include <array>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleSoundTables.h"
#include "framework/PointerList.h"

namespace {

constexpr int32_t kWindows = 160;
constexpr int32_t kGroups = 29;

// How many windows a sound of the group keeps sounding.
int32_t GroupLength(int32_t group)
{
    switch (group) {
    case 4:
        return 1;
    case 6:
    case 11:
    case 16:
    case 20:
    case 21:
    case 22:
        return 2;
    case 7:
    case 8:
    case 9:
    case 25:
        return 3;
    case 10:
    case 15:
    case 17:
    case 19:
    case 24:
        return 4;
    case 12:
    case 13:
        return 5;
    case 26:
        return 6;
    case 18:
        return 10;
    case 27:
        return 25;
    default:
        return 0;
    }
}

int32_t WindowOf(const BattleEvent* event)
{
    return static_cast<int32_t>(static_cast<float>(event->dueStep) * 2.0f * 0.025f);
}

bool HeardByBoth(const BattleEvent* event)
{
    return event->kind == BattleEvent::EventSound && event->heard[kAxisSide] && event->heard[kAlliedSide];
}

} // namespace

void Battle::ThinSoundEvents(int32_t voiceLimit)
{
    std::vector<std::array<int32_t, kGroups>> counts(kWindows);
    for (auto& row : counts)
        row.fill(0);
    std::array<int32_t, kWindows> cutGroup{};

    const int n = events_->Count();
    for (int i = 0; i < n; ++i) {
        const auto* event = static_cast<const BattleEvent*>(events_->GetAt(i));
        if (!HeardByBoth(event))
            continue;
        const int32_t group = event->soundCode;
        // A variant from a file or a peer outside the table counts nowhere.
        if (group >= kGroups)
            continue;
        const int32_t window = WindowOf(event);
        int32_t length = 0;
        if (event->playAlways && !event->sourceUnit) {
            length = 159 - window;
        } else if (event->playAlways) {
            for (int k = i + 1; k < n; ++k) {
                const auto* later = static_cast<const BattleEvent*>(events_->GetAt(k));
                if (later->kind == BattleEvent::EventSound && later->playAlways &&
                    later->sourceUnit == event->sourceUnit) {
                    length = WindowOf(later) - (window + 1);
                    break;
                }
            }
        } else {
            length = GroupLength(group);
        }
        if (length <= 0 || window >= kWindows)
            continue;
        for (int32_t w = window; w < window + length; ++w) {
            if (w >= 0 && w < kWindows)
                ++counts[w][group];
        }
        if (window >= 1)
            ++counts[window - 1][group];
    }

    for (int32_t w = 0; w < kWindows; ++w) {
        int32_t sum = 0;
        for (int32_t group = kGroups - 1; group >= 1; --group) {
            const int32_t count = counts[w][group];
            if (count == 0)
                continue;
            sum += std::min(count, SoundGroupPriority(SoundKindGroup(group)));
            if (sum >= voiceLimit) {
                cutGroup[w] = group;
                break;
            }
        }
    }

    std::vector<RootObject*> kept;
    kept.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto* event = static_cast<BattleEvent*>(events_->GetAt(i));
        const int32_t window = WindowOf(event);
        const int32_t group = event->soundCode;
        const bool cut = event->kind == BattleEvent::EventSound && !event->playAlways && window >= 0 &&
                         window < kWindows && group < kGroups && group < cutGroup[window];
        if (cut)
            delete event;
        else
            kept.push_back(event);
    }
    if (static_cast<int>(kept.size()) == n)
        return;
    events_->RemoveAll(false);
    for (RootObject* event : kept)
        events_->Append(event);
}

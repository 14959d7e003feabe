// A radio line from the opponent is heard whenever the battle view shows the chat lines: in the
// orders phase as in the replay.
#include <gtest/gtest.h>

#include <string>

#include "NetworkPeerFixture.h"
#include "framework/SoundChannel.h"
#include "framework/SoundManager.h"
#include "framework/SoundObject.h"
#include "map/Battlefield.h"
#include "shell/GameMessages.h"
#include "support/WaveBuilder.h"

// Its own names, apart from those of the test files compiled with it.
namespace network_radio_chat_test {

namespace {

constexpr uint32_t kChatSound = 190;

// Whether a channel of the sound manager plays the sound.
bool SoundPlays(uint32_t number)
{
    for (int32_t i = 0; i < gSoundManager->PlainChannelCount(); ++i) {
        const SoundObject* owner = gSoundManager->PlainChannel(i)->Owner();
        if (owner && owner->Number() == number)
            return true;
    }
    return false;
}

using NetworkRadioChat = NetworkPeerFixture;

TEST_F(NetworkRadioChat, ALineArrivingInTheOrdersPhaseIsHeard)
{
    // Two seconds of tone, so that it still plays when looked for.
    WriteSoundFile(programDir_.Path().string(), kChatSound,
                   MakeWave(WaveShape{}, ToneSamples(1, 44100, 880.0, 8000)));
    if (!HostIsIn(6))
        return;
    ASSERT_NE(gSoundManager, nullptr);
    ASSERT_TRUE(gSoundManager->IsAvailable()) << "the test output did not open";
    // The orders phase, the battle view up with its chat.
    EXPECT_EQ(game_->ScreenMode(), kScreenModeNone);
    const Battlefield* map = gBattle->GetBattlefield();
    ASSERT_NE(map->ChatField(), nullptr);
    ASSERT_TRUE(map->ViewPane()->IsVisible());
    ASSERT_FALSE(SoundPlays(kChatSound));

    const std::string text = "Armour on the ridge";
    Bytes message{kMsgRadioChat};
    message.insert(message.end(), text.begin(), text.end());
    message.push_back(0);
    Send(message);
    ASSERT_TRUE(StepUntil([&] { return text == game_->ChatLine(kChatLineCount - 1).CString(); }));
    EXPECT_EQ(game_->ChatSender(kChatLineCount - 1), 1 - game_->LocalSide()) << "the opponent's line";
    EXPECT_TRUE(SoundPlays(kChatSound));
}

} // namespace

} // namespace network_radio_chat_test

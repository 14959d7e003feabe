#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/FileStream.h"
#include "framework/Files.h"
#include "shell/GameMessages.h"
#include "shell/NetworkLink.h"

namespace {
using Bytes = std::vector<uint8_t>;

Bytes WithCode(uint8_t code, size_t payload, uint8_t fill = 'a')
{
    Bytes out(payload + 1, fill);
    out[0] = code;
    return out;
}

TEST(GameMessages, EachCodeKeepsToItsLayout)
{
    const struct {
        const char* name;
        Bytes bytes;
        bool accepted;
    } cases[] = {
        {"version", {1, 0, 0, 0, 100}, true},
        {"version of 3 bytes", {1, 0, 0}, false},
        {"version of 6 bytes", {1, 0, 0, 0, 100, 0}, false},
        {"action-data size", {8, 0, 1, 0, 0}, true},
        {"action-data size of 4 bytes", {8, 0, 1, 0}, false},
        {"bytes received", {12, 0, 0, 0, 1}, true},
        {"bytes received alone", {12}, false},
        {"waiver answer", {16, 1}, true},
        {"waiver answer without its byte", {16}, false},
        {"waiver answer of 3 bytes", {16, 1, 0}, false},
        {"game-state chunk of 1 byte", {4, 9}, true},
        {"game-state chunk without bytes", {4}, false},
        {"orders chunk of 8,191 bytes", WithCode(6, 8191), true},
        {"orders chunk of 8,192 bytes", WithCode(6, 8192), false},
        {"action-data chunk of 8,192 bytes", WithCode(9, 8192), false},
        {"chat", {19, 'h', 'i', 0}, true},
        {"empty chat", {19, 0}, true},
        {"chat without its zero", {19, 'h', 'i'}, false},
        {"chat alone", {19}, false},
        {"code 20", {20}, false},
        {"code 0", {0}, false},
        {"code 255", {255, 1, 2}, false},
        {"version accepted", {2}, true},
        {"leaving with a byte", {18, 0}, false},
        {"every one-byte code", {17}, true},
    };
    for (const auto& c : cases) {
        GameMessage message;
        EXPECT_EQ(ParseGameMessage(c.bytes.data(), int32_t(c.bytes.size()), message), c.accepted) << c.name;
    }
    for (const uint8_t code : {2, 3, 5, 7, 10, 11, 13, 14, 15, 17, 18}) {
        const Bytes alone{code}, longer{code, 0};
        GameMessage message;
        EXPECT_TRUE(ParseGameMessage(alone.data(), 1, message)) << int(code);
        EXPECT_FALSE(ParseGameMessage(longer.data(), 2, message)) << int(code);
    }
    GameMessage none;
    EXPECT_FALSE(ParseGameMessage(nullptr, 0, none));
}

TEST(GameMessages, NumbersAndTextComeOut)
{
    uint8_t bytes[8];
    GameMessage message;
    ASSERT_EQ(MakeNumberMessage(kMsgVersion, 103009, bytes), 5);
    ASSERT_TRUE(ParseGameMessage(bytes, 5, message));
    EXPECT_EQ(message.number, 103009u);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[4], uint8_t(103009 & 0xFF));
    ASSERT_EQ(MakeNumberMessage(kMsgWaiverAnswer, 1, bytes), 2);
    ASSERT_TRUE(ParseGameMessage(bytes, 2, message));
    EXPECT_EQ(message.number, 1u);
    EXPECT_EQ(MakeNumberMessage(kMsgLeaving, 0, bytes), 1);

    // A chat line stops at its zero and is cut to 255 characters.
    Bytes chat = WithCode(kMsgRadioChat, 400, 'x');
    chat.back() = 0;
    ASSERT_TRUE(ParseGameMessage(chat.data(), int32_t(chat.size()), message));
    EXPECT_EQ(message.length, 255);
    const Bytes shortChat{kMsgRadioChat, 'o', 'k', 0, 'z', 'z'};
    ASSERT_TRUE(ParseGameMessage(shortChat.data(), int32_t(shortChat.size()), message));
    EXPECT_EQ(message.length, 2);
}

class FileSenderTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        file = CreateTempFile(true);
        ASSERT_NE(file, nullptr);
        for (int i = 0; i < 20000; ++i)
            content_.push_back(uint8_t(i * 7));
        file->WriteBytes(content_.data(), int32_t(content_.size()));
        file->Flush();
        file->Rewind();
        bytesLeft_ = int32_t(file->GetSize());
    }
    void TearDown() override { delete file; }
    FileStream* file = nullptr;
    Bytes content_;
    int32_t bytesLeft_ = 0;
    int32_t chunkLength_ = 0;
    uint8_t chunk_[kChunkBufferBytes] = {};
    std::vector<Bytes> sent_;
};

TEST_F(FileSenderTest, AFileGoesOutInChunksOf8191ThenTheEnd)
{
    ASSERT_EQ(bytesLeft_, 20000);
    const MessageQueue queue = [&](const uint8_t* bytes, int32_t length) {
        sent_.emplace_back(bytes, bytes + length);
        return int32_t(kNetSent);
    };
    EXPECT_TRUE(
        StepFileSender(*file, bytesLeft_, chunkLength_, chunk_, kMsgOrdersChunk, kMsgOrdersEnd, queue));
    ASSERT_EQ(sent_.size(), 4u);
    EXPECT_EQ(sent_[0].size(), 8192u);
    EXPECT_EQ(sent_[1].size(), 8192u);
    EXPECT_EQ(sent_[2].size(), 3619u);
    EXPECT_EQ(sent_[3], Bytes{kMsgOrdersEnd});
    Bytes joined;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent_[size_t(i)][0], kMsgOrdersChunk);
        joined.insert(joined.end(), sent_[size_t(i)].begin() + 1, sent_[size_t(i)].end());
    }
    EXPECT_EQ(joined, content_);
    EXPECT_EQ(bytesLeft_, 0);
}

TEST_F(FileSenderTest, AChunkThatFindsNoRoomWaitsUnchanged)
{
    int32_t room = 1;
    const MessageQueue queue = [&](const uint8_t* bytes, int32_t length) {
        if (room == 0)
            return int32_t(kNetNoRoom);
        --room;
        sent_.emplace_back(bytes, bytes + length);
        return int32_t(kNetSent);
    };
    EXPECT_FALSE(
        StepFileSender(*file, bytesLeft_, chunkLength_, chunk_, kMsgGameStateChunk, kMsgGameStateEnd, queue));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(chunkLength_, 8191) << "the second chunk is prepared and waits";
    const Bytes waiting(chunk_, chunk_ + 8192);
    EXPECT_FALSE(
        StepFileSender(*file, bytesLeft_, chunkLength_, chunk_, kMsgGameStateChunk, kMsgGameStateEnd, queue));
    EXPECT_EQ(sent_.size(), 1u);
    room = 1;
    EXPECT_FALSE(
        StepFileSender(*file, bytesLeft_, chunkLength_, chunk_, kMsgGameStateChunk, kMsgGameStateEnd, queue));
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1], waiting);
    EXPECT_EQ(Bytes(sent_[1].begin() + 1, sent_[1].end()),
              Bytes(content_.begin() + 8191, content_.begin() + 16382));
    room = 10;
    EXPECT_TRUE(
        StepFileSender(*file, bytesLeft_, chunkLength_, chunk_, kMsgGameStateChunk, kMsgGameStateEnd, queue));
    ASSERT_EQ(sent_.size(), 4u);
    EXPECT_EQ(sent_[2].size(), 3619u);
    EXPECT_EQ(sent_[3], Bytes{kMsgGameStateEnd});
}
} // namespace

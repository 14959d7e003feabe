/*
 * Turns received bytes into checked messages, and numbers or files into messages to send. The
 * parser and the number writer share one byte order, so each reads what the other wrote. A file
 * goes out over repeated calls of the sender, whose progress lives wholly in the caller's
 * variables and buffer.
 */
#include "shell/GameMessages.h"

#include <algorithm>

#include "framework/FileStream.h"
#include "shell/NetworkLink.h"

namespace {

// Each byte is widened before its shift, so a first byte of 128 or more stays unsigned. Bytes 0,
// 0, 27, 111 give 27 * 256 + 111 = 7023.
uint32_t ReadNumber(const uint8_t* bytes)
{
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

} // namespace

bool ParseGameMessage(const uint8_t* bytes, int32_t length, GameMessage& out)
{
    out = GameMessage{};
    if (!bytes || length < 1)
        return false;
    out.code = bytes[0];
    switch (out.code) {
    case kMsgVersion:
    case kMsgActionDataSize:
    case kMsgBytesReceived:
        if (length != 5)
            return false;
        out.number = ReadNumber(bytes + 1);
        return true;
    case kMsgWaiverAnswer:
        if (length != 2)
            return false;
        out.number = bytes[1];
        return true;
    case kMsgGameStateChunk:
    case kMsgOrdersChunk:
    case kMsgActionDataChunk:
        if (length < 2 || length > kChunkBufferBytes)
            return false;
        // Points into the caller's buffer, so the message is good only as long as those bytes are.
        out.data = bytes + 1;
        out.length = length - 1;
        return true;
    case kMsgRadioChat: {
        // The search stops at the message's length; text without a zero byte is refused, and bytes
        // after the first zero are ignored.
        const uint8_t* end = std::find(bytes + 1, bytes + length, 0);
        if (end == bytes + length)
            return false;
        out.data = bytes + 1;
        out.length = std::min(static_cast<int32_t>(end - out.data), kMaxChatCharacters);
        return true;
    }
    case kMsgVersionAccepted:
    case kMsgVersionRefused:
    case kMsgGameStateEnd:
    case kMsgOrdersEnd:
    case kMsgActionDataEnd:
    case kMsgBattleScreenUp:
    case kMsgActionDataReceived:
    case kMsgRequestUpload:
    case kMsgWaiverRequest:
    case kMsgGameFinished:
    case kMsgLeaving:
        return length == 1;
    default:
        return false;
    }
}

int32_t MakeNumberMessage(uint8_t code, uint32_t number, uint8_t* out)
{
    // The caller's buffer needs room for 5 bytes, the longest layout.
    out[0] = code;
    if (code == kMsgWaiverAnswer) {
        out[1] = static_cast<uint8_t>(number);
        return 2;
    }
    if (code == kMsgVersion || code == kMsgActionDataSize || code == kMsgBytesReceived) {
        out[1] = static_cast<uint8_t>(number >> 24);
        out[2] = static_cast<uint8_t>(number >> 16);
        out[3] = static_cast<uint8_t>(number >> 8);
        out[4] = static_cast<uint8_t>(number);
        return 5;
    }
    return 1;
}

bool StepFileSender(FileStream& file, int32_t& bytesLeft, int32_t& chunkLength, uint8_t* chunk,
                    uint8_t chunkCode, uint8_t endCode, const MessageQueue& queue)
{
    while (bytesLeft > 0) {
        // A nonzero length marks a chunk still waiting. The file has already been read past it, so
        // reading again would lose those bytes.
        if (chunkLength == 0) {
            chunkLength = std::min(bytesLeft, kChunkPayloadBytes);
            chunk[0] = chunkCode;
            file.ReadBytes(chunk + 1, chunkLength);
        }
        if (queue(chunk, chunkLength + 1) != kNetSent)
            return false;
        // Counted only once queued: 10,000 bytes go as 8,191 and then 1,809.
        bytesLeft -= chunkLength;
        chunkLength = 0;
    }
    const uint8_t end = endCode;
    return queue(&end, 1) == kNetSent;
}

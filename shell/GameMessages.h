#pragma once
// The game's messages between the two machines of a TCP/IP game: the first byte is the code,
// numbers are big-endian. Each code has one layout, and a message that does not keep to it is
// refused before any state sees it.
#include <cstdint>
#include <functional>

class FileStream;

enum GameMessageCode : uint8_t {
    kMsgVersion = 1,
    kMsgVersionAccepted = 2,
    kMsgVersionRefused = 3,
    kMsgGameStateChunk = 4,
    kMsgGameStateEnd = 5,
    kMsgOrdersChunk = 6,
    kMsgOrdersEnd = 7,
    kMsgActionDataSize = 8,
    kMsgActionDataChunk = 9,
    kMsgActionDataEnd = 10,
    kMsgBattleScreenUp = 11,
    kMsgBytesReceived = 12,
    kMsgActionDataReceived = 13,
    kMsgRequestUpload = 14,
    kMsgWaiverRequest = 15,
    kMsgWaiverAnswer = 16,
    kMsgGameFinished = 17,
    kMsgLeaving = 18,
    kMsgRadioChat = 19,
};

// The port a host listens on.
constexpr uint32_t kGamePort = 7023;
// File bytes one chunk message carries at most.
constexpr int32_t kChunkPayloadBytes = 8191;
// The chunk buffer: a code byte and a chunk's payload.
constexpr int32_t kChunkBufferBytes = 1 + kChunkPayloadBytes;
// The most a received file (as it came, and decoded) may hold; a peer sending more is refused.
constexpr uint32_t kMaxTransferBytes = 64u << 20;
// Characters of a chat line.
constexpr int32_t kMaxChatCharacters = 255;

// A message that keeps to its code's layout.
struct GameMessage {
    uint8_t code = 0;
    // Codes 1, 8 and 12: the number; 16: the byte.
    uint32_t number = 0;
    // Chunks: the file bytes; 19: the text before its zero byte (cut to 255 characters).
    const uint8_t* data = nullptr;
    int32_t length = 0;
};

// False for an unknown code or a message shorter or longer than its code's layout.
bool ParseGameMessage(const uint8_t* bytes, int32_t length, GameMessage& out);

// The bytes of a message without file bytes or text: the code, with its number or byte where its
// layout has one. Answers the length (at most 5).
int32_t MakeNumberMessage(uint8_t code, uint32_t number, uint8_t* out);

// One step of the sender that cuts a file into chunk messages. While bytes are left, a chunk of
// up to 8,191 file bytes is prepared (unless one waits already) and queued; a failed queue keeps
// the chunk, unchanged, for the next step. With no bytes left the end message is queued. The
// answer is true once the end message went out.
using MessageQueue = std::function<int32_t(const uint8_t* bytes, int32_t length)>;
bool StepFileSender(FileStream& file, int32_t& bytesLeft, int32_t& chunkLength, uint8_t* chunk,
                    uint8_t chunkCode, uint8_t endCode, const MessageQueue& queue);

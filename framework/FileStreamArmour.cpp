// The e-mail text armour: bytes as 6-bit characters between fixed lines, with a CRC-32, so that
// a turn file survives being pasted into or attached to a mail.
#include <cstring>
#include <string>
#include <vector>

#include "framework/Crc32.h"
#include "framework/FileStream.h"
#include "framework/PosixFile.h"

namespace {
constexpr char kHeaderLine[] = "----------------- Play-By-Email Data Follows This Line -----------------";
constexpr char kEndLine[] = "---------------------- End of Play-By-Email Data -----------------------";
constexpr char kMarker[] = "/1^7890-=q$wree$k.dj+Wgbv.Uhcty*u23iU(op[]'klkjBh456-nz,k56yHBS)";
constexpr int kMarkerLength = sizeof kMarker - 1;
static_assert(kMarkerLength == 64);
static_assert(sizeof kHeaderLine - 1 == 72 && sizeof kEndLine - 1 == 72);

// The marker's first character occurs nowhere else in it, so after a mismatch the only place a
// match can start again is the mismatching byte itself.
constexpr bool FirstCharacterIsUnique()
{
    for (int i = 1; i < kMarkerLength; ++i) {
        if (kMarker[i] == kMarker[0])
            return false;
    }
    return true;
}
static_assert(FirstCharacterIsUnique());

// A multiple of 3, so that no group spans two blocks.
constexpr int32_t kArmourBlock = 16383;
constexpr int kGroupsPerLine = 18;
// The marker takes 64 of the first line's 72 characters, leaving room for two groups.
constexpr int kGroupsAfterMarker = 2;

char CharacterOf(unsigned value)
{
    value &= 63;
    if (value < 10)
        return static_cast<char>(value + 48);
    if (value < 38)
        return static_cast<char>(value + 53);
    return static_cast<char>(value + 59);
}

// Characters are not validated: anything outside the alphabet decodes to some value, and the
// CRC rejects it.
unsigned ValueOf(uint8_t c)
{
    if (c < ':')
        return c - 48u;
    if (c < '[')
        return c - 53u;
    return c - 59u;
}

void AppendLineEnd(std::string& text)
{
    text += "\r\n";
}
} // namespace

bool FileStream::ArmourForEmail()
{
    // Coding a file that could not be rewound would replace it with a part of itself.
    Rewind();
    if (error_ || tempHandle_ < 0)
        return false;
    std::string text;
    text.reserve(kArmourBlock / 3 * 4 + kArmourBlock / 3 / kGroupsPerLine * 2 + 256);
    uint32_t crc = 0;
    uint64_t group = 0;
    bool any = false;
    for (;;) {
        const int32_t got = FillBlock(kArmourBlock);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!any) {
            text += kHeaderLine;
            AppendLineEnd(text);
            text += kMarker;
            any = true;
        }
        // The bytes that complete the last group are zeros; the CRC covers them as written.
        const int32_t padded = (got + 2) / 3 * 3;
        std::memset(buffer_ + got, 0, static_cast<size_t>(padded - got));
        for (int32_t i = 0; i < padded; i += 3, ++group) {
            if (group >= kGroupsAfterMarker && (group - kGroupsAfterMarker) % kGroupsPerLine == 0)
                AppendLineEnd(text);
            const unsigned b1 = buffer_[i];
            const unsigned b2 = buffer_[i + 1];
            const unsigned b3 = buffer_[i + 2];
            text += CharacterOf(b1 >> 2);
            text += CharacterOf(((b1 & 3) << 4) | (b2 >> 4));
            text += CharacterOf(((b2 & 15) << 2) | (b3 >> 6));
            text += CharacterOf(b3 & 63);
            crc = Crc32Update(crc, static_cast<uint8_t>(b3));
            crc = Crc32Update(crc, static_cast<uint8_t>(b2));
            crc = Crc32Update(crc, static_cast<uint8_t>(b1));
        }
        if (!WriteAllToFile(tempHandle_, text.data(), text.size()))
            return false;
        text.clear();
        if (got < kArmourBlock)
            break;
    }
    readPos_ = readEnd_ = 0;
    if (!any)
        return true;
    text += ';';
    AppendLineEnd(text);
    const unsigned b3 = crc >> 24, b2 = (crc >> 16) & 255, b1 = (crc >> 8) & 255, b0 = crc & 255;
    text += CharacterOf(b3 >> 2);
    text += CharacterOf(((b3 & 3) << 4) | (b2 >> 4));
    text += CharacterOf(((b2 & 15) << 2) | (b1 >> 6));
    text += CharacterOf(b1 & 63);
    text += CharacterOf(b0 >> 2);
    text += CharacterOf((b0 & 3) << 4);
    AppendLineEnd(text);
    text += kEndLine;
    AppendLineEnd(text);
    return WriteAllToFile(tempHandle_, text.data(), text.size());
}

bool FileStream::UnarmourFromEmail()
{
    Rewind();
    if (error_ || tempHandle_ < 0)
        return false;
    auto next = [this](uint8_t& c) {
        if (readPos_ >= readEnd_ && FillBuffer() <= 0)
            return false;
        c = buffer_[readPos_++];
        return true;
    };
    auto nextSkippingLineEnds = [&next](uint8_t& c) {
        do {
            if (!next(c))
                return false;
        } while (c == '\r' || c == '\n');
        return true;
    };

    // Mail headers and quoted text may stand before the data: only the marker counts.
    int matched = 0;
    uint8_t c = 0;
    while (matched < kMarkerLength) {
        if (!next(c))
            return false;
        if (c == static_cast<uint8_t>(kMarker[matched]))
            ++matched;
        else
            matched = c == static_cast<uint8_t>(kMarker[0]) ? 1 : 0;
    }

    std::vector<uint8_t> output;
    output.reserve(kArmourBlock);
    uint32_t crc = 0;
    for (;;) {
        if (!nextSkippingLineEnds(c))
            return false;
        if (c == ';')
            break;
        unsigned p[4];
        p[0] = ValueOf(c);
        for (int k = 1; k < 4; ++k) {
            if (!next(c))
                return false;
            p[k] = ValueOf(c);
        }
        const auto b1 = static_cast<uint8_t>((p[0] << 2) | (p[1] >> 4));
        const auto b2 = static_cast<uint8_t>(((p[1] & 15) << 4) | (p[2] >> 2));
        const auto b3 = static_cast<uint8_t>(((p[2] & 3) << 6) | p[3]);
        crc = Crc32Update(Crc32Update(Crc32Update(crc, b3), b2), b1);
        output.push_back(b1);
        output.push_back(b2);
        output.push_back(b3);
        if (output.size() >= static_cast<size_t>(kArmourBlock)) {
            if (!WriteAllToFile(tempHandle_, output.data(), output.size()))
                return false;
            output.clear();
        }
    }
    unsigned p[6];
    if (!nextSkippingLineEnds(c))
        return false;
    p[0] = ValueOf(c);
    for (int k = 1; k < 6; ++k) {
        if (!next(c))
            return false;
        p[k] = ValueOf(c);
    }
    const uint32_t stored = (uint32_t((p[0] << 2 | p[1] >> 4) & 255) << 24) |
                            (uint32_t(((p[1] & 15) << 4 | p[2] >> 2) & 255) << 16) |
                            (uint32_t(((p[2] & 3) << 6 | p[3]) & 255) << 8) |
                            (((p[4] << 2) & 255) | ((p[5] >> 4) & 255));
    readPos_ = readEnd_ = 0;
    if (stored != crc)
        return false;
    lastEmailCrc_ = crc;
    return WriteAllToFile(tempHandle_, output.data(), output.size());
}

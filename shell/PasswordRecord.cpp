#include "shell/PasswordRecord.h"

#include <cstring>
#include <random>

#include "framework/Haval.h"
#include "framework/PString.h"

namespace password {

namespace {

// Clears memory that held a password or a digest of it, in a way the compiler keeps.
void Wipe(void* bytes, size_t length)
{
    volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i)
        p[i] = 0;
}

// Round 1 digests salt and text; every further round digests the last result, the salt and the
// text again, so no round can be skipped or shared between salts.
void IteratedDigest(const PString& text, const uint8_t salt[kSaltBytes], DigestFunction digest,
                    uint8_t out[kDigestBytes])
{
    const size_t textLength = static_cast<size_t>(text.Length());
    const size_t total = kDigestBytes + kSaltBytes + textLength;
    uint8_t buffer[kDigestBytes + kSaltBytes + 255];
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer + kDigestBytes, salt, kSaltBytes);
    if (textLength > 0)
        std::memcpy(buffer + kDigestBytes + kSaltBytes, text.CString(), textLength);
    digest(buffer + kDigestBytes, kSaltBytes + textLength, out);
    for (int32_t round = 1; round < kRounds; ++round) {
        std::memcpy(buffer, out, kDigestBytes);
        digest(buffer, total, out);
    }
    Wipe(buffer, sizeof buffer);
}

} // namespace

void HavalDigest(const uint8_t* bytes, size_t length, uint8_t out[kDigestBytes])
{
    HavalState state;
    HavalInit(state);
    HavalUpdate(state, bytes, length);
    HavalFinal(state, out);
}

void MakeRecordWithSalt(const PString& text, const uint8_t salt[kSaltBytes], PString& record,
                        DigestFunction digest)
{
    uint8_t counted[1 + kRecordBytes];
    counted[0] = static_cast<uint8_t>(kRecordBytes);
    std::memcpy(counted + 1, salt, kSaltBytes);
    IteratedDigest(text, salt, digest, counted + 1 + kSaltBytes);
    record.AssignCounted(counted);
    Wipe(counted, sizeof counted);
}

void MakeRecord(const PString& text, PString& record, DigestFunction digest)
{
    // The system's source of randomness: the salt must not be predictable from the game's seed,
    // and drawing it must not move either of the game's generators.
    std::random_device source;
    uint8_t salt[kSaltBytes];
    for (size_t i = 0; i < kSaltBytes; i += 4) {
        const uint32_t word = source();
        std::memcpy(salt + i, &word, 4);
    }
    MakeRecordWithSalt(text, salt, record, digest);
}

bool Matches(const PString& text, const PString& record, DigestFunction digest)
{
    uint8_t stored[kRecordBytes];
    std::memset(stored, 0, sizeof stored);
    const size_t storedLength = static_cast<size_t>(record.Length());
    std::memcpy(stored, record.CString(), storedLength < kRecordBytes ? storedLength : kRecordBytes);
    uint8_t candidate[kDigestBytes];
    IteratedDigest(text, stored, digest, candidate);
    uint8_t difference = storedLength == kRecordBytes ? 0 : 1;
    for (size_t i = 0; i < kDigestBytes; ++i)
        difference |= static_cast<uint8_t>(candidate[i] ^ stored[kSaltBytes + i]);
    Wipe(candidate, sizeof candidate);
    Wipe(stored, sizeof stored);
    return difference == 0;
}

} // namespace password

#pragma once
#include <cstddef>
#include <cstdint>

class PString;

// A side's password is kept only as a record: a random salt and an iterated digest of the salt
// and the typed text. The record travels to the opponent in every e-mail turn file and network
// turn, so a plain digest of a short password would be found by trying words; the salt and the
// rounds make each guess cost as much as the rounds. The record fits the 63-byte string that
// saved games carry, and both machines of a game check it with this same code.
// A bare digest cut at its first zero byte would also be unsound on its own: one password in 256
// would leave an empty record, which reads as no password at all, and texts whose digests agree
// up to a zero byte would open each other's orders. Files keep their layout (a 63-byte string per
// side, empty when the side has none); a record of another shape never matches.
namespace password {

constexpr size_t kSaltBytes = 16;
constexpr size_t kDigestBytes = 32;
constexpr size_t kRecordBytes = kSaltBytes + kDigestBytes;
// Digest rounds of one check: enough to slow guessing, few enough to answer at once.
constexpr int32_t kRounds = 4096;

// The 32-byte digest of some bytes; the game uses the HAVAL digest.
using DigestFunction = void (*)(const uint8_t* bytes, size_t length, uint8_t out[kDigestBytes]);
void HavalDigest(const uint8_t* bytes, size_t length, uint8_t out[kDigestBytes]);

// A new record for the text with a fresh salt from the system's random source (never the
// simulation's generator). record needs a capacity of at least kRecordBytes.
void MakeRecord(const PString& text, PString& record, DigestFunction digest = HavalDigest);
// The record for the text with the given salt.
void MakeRecordWithSalt(const PString& text, const uint8_t salt[kSaltBytes], PString& record,
                        DigestFunction digest = HavalDigest);
// Whether the text is the one the record was made of. Every byte of the record is compared, in a
// time that does not depend on where they differ; a record of another length never matches.
bool Matches(const PString& text, const PString& record, DigestFunction digest = HavalDigest);

} // namespace password

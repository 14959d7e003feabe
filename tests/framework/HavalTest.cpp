/*
 * Checks the HAVAL code against fixed digests, against itself when the input arrives in pieces,
 * and through the callers that hash counted strings. DigestOf runs init, update and final on a
 * fresh state and returns hex text, so it is the reference for the piecewise and string tests. The
 * last two tests follow a password digest as raw bytes into a PString63 and through a file, where
 * a zero byte must not end the value.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/Haval.h"
#include "framework/PString.h"
#include "support/TempDir.h"

namespace {
std::string Hex(const uint8_t* bytes, size_t n)
{
    std::string text;
    // Two hex digits and the terminator that snprintf writes after them.
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
    }
    return text;
}

std::string DigestOf(const std::string& message)
{
    HavalState state;
    HavalInit(state);
    HavalUpdate(state, reinterpret_cast<const uint8_t*>(message.data()), message.size());
    uint8_t digest[kHavalDigestSize];
    HavalFinal(state, digest);
    return Hex(digest, sizeof digest);
}

// Each line has 61 characters, 183 in all, so the message fills one 128-byte HAVAL block and runs
// 55 bytes into a second.
const std::string kLong = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMOPQRSTUVWXYZ0123456789"
                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMOPQRSTUVWXYZ0123456789"
                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMOPQRSTUVWXYZ0123456789";
} // namespace

TEST(Haval, PublishedDigestsOf256BitsWithThreePasses)
{
    struct Case {
        std::string message, digest;
    };
    const Case cases[] = {
        {"", "4f6938531f0bc8991f62da7bbd6f7de3fad44562b8c6f4ebf146d5b4e46f7c17"},
        {"abc", "8699f1e3384d05b2a84b032693e2b6f46df85a13a50d93808d6874bb8fb9e86c"},
        {kLong, "5537364e3d75174b846d21adf9b113f9d8f97e4750df64d428c01e782f9ade4d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DigestOf(c.message), c.digest) << c.message.size() << " bytes";
}

TEST(Haval, PiecewiseUpdatesGiveTheSameDigest)
{
    // The cuts lie at the start, on both sides of the 128-byte block edge and beyond it. A cut of
    // 0 makes the first update empty, 127 leaves one byte to complete the block, and 150 leaves 33
    // bytes for the second call.
    for (size_t cut : {0, 1, 117, 118, 127, 128, 129, 150}) {
        HavalState state;
        HavalInit(state);
        const auto* bytes = reinterpret_cast<const uint8_t*>(kLong.data());
        HavalUpdate(state, bytes, cut);
        HavalUpdate(state, bytes + cut, kLong.size() - cut);
        uint8_t digest[kHavalDigestSize];
        HavalFinal(state, digest);
        EXPECT_EQ(Hex(digest, sizeof digest), DigestOf(kLong)) << cut;
    }
}

TEST(Haval, FinalClearsTheState)
{
    HavalState state;
    HavalInit(state);
    HavalUpdate(state, reinterpret_cast<const uint8_t*>("secret"), 6);
    uint8_t digest[kHavalDigestSize];
    HavalFinal(state, digest);
    HavalState zero;
    // Cleared with memset because memcmp below compares the padding bytes too.
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&state, &zero, sizeof state), 0);
}

TEST(Haval, DigestOfAStringHashesItsCharactersAlone)
{
    uint8_t digest[kHavalDigestSize];
    // Only the three characters may be hashed: the length byte and the unused part of the 63 would
    // both change the digest.
    HavalDigestOfString(PString63("abc"), digest);
    EXPECT_EQ(Hex(digest, sizeof digest), DigestOf("abc"));
    HavalDigestOfString(PString15(), digest);
    EXPECT_EQ(Hex(digest, sizeof digest), DigestOf(""));
}

TEST(Haval, PasswordValuesKeepAllDigestBytes)
{
    // Find passwords whose digests hold a zero byte: the kept value must not stop there.
    int withZero = 0;
    // About one 32-byte digest in eight holds a zero byte, so three hits take some 25 tries and
    // 200 is ample. The count after the loop fails the test if the search finds too few.
    for (int i = 0; i < 200 && withZero < 3; ++i) {
        PString15 password;
        password.AssignCString("pw");
        password.AppendNumber(i);
        uint8_t digest[kHavalDigestSize];
        HavalDigestOfString(password, digest);
        if (!std::memchr(digest, 0, sizeof digest))
            continue;
        ++withZero;
        PString63 kept;
        Application::DigestToPString(password, kept);
        ASSERT_EQ(kept.Length(), 32);
        // Byte 0 of a counted string is its length, so the digest starts at byte 1.
        EXPECT_EQ(std::memcmp(kept.Data() + 1, digest, sizeof digest), 0);

        // The same password matches; a different one does not.
        PString63 again;
        Application::DigestToPString(password, again);
        EXPECT_TRUE(kept.Equals(again));
        PString15 other;
        other.AssignCString("other");
        Application::DigestToPString(other, again);
        EXPECT_FALSE(kept.Equals(again));
    }
    EXPECT_EQ(withZero, 3);
}

TEST(Haval, PasswordValueTravelsWholeInItsRecord)
{
    // The value lives in a 63-character counted string; all 32 bytes must survive a save.
    PString15 password;
    uint8_t digest[kHavalDigestSize];
    int i = 0;
    do {
        password.AssignCString("key");
        password.AppendNumber(i++);
        HavalDigestOfString(password, digest);
    } while (!std::memchr(digest, 0, sizeof digest));
    PString63 kept;
    Application::DigestToPString(password, kept);

    TempDir dir;
    const std::string path = dir.File("prefs");
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, 1));
        kept.Write(out);
        ASSERT_TRUE(out.Close());
    }
    // One length byte and the 32 digest bytes, with no padding up to the capacity of 63.
    EXPECT_EQ(ReadWholeFile(path).size(), 33u);
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    PString63 back;
    back.Read(in);
    EXPECT_FALSE(in.HasError());
    EXPECT_TRUE(back.Equals(kept));
    EXPECT_EQ(back.Length(), 32);
}

/*
 * Exercises the counted strings, which hold their length in byte 0 and the characters after it, at
 * several capacities. The tests share one rule: text that does not fit is cut, an index out of
 * range changes nothing or gives a fallback, and null gives an empty string. The stream test also
 * checks that cutting a string while reading leaves the file position right for whatever follows.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/FileStream.h"
#include "framework/PString.h"
#include "support/TempDir.h"

TEST(PString, AssignCutsAtCapacity)
{
    const std::string longText(300, 'x');
    PString255 s;
    s.AssignCString(longText.c_str());
    EXPECT_EQ(s.Length(), 255);
    // Byte 0 is the length and 1 to 255 the characters, so the terminator of a full string is at
    // 256.
    EXPECT_EQ(s.Data()[256], 0);
    EXPECT_EQ(std::string(s.CString()), std::string(255, 'x'));

    PString15 small;
    small.Assign(s);
    EXPECT_EQ(small.Length(), 15);
    EXPECT_EQ(small.CString()[15], '\0');

    s.AssignCString(nullptr);
    EXPECT_EQ(s.Length(), 0);
    s.AssignCounted(nullptr);
    EXPECT_EQ(s.Length(), 0);
}

TEST(PString, EditingOperations)
{
    PString15 s("abc");
    // Asking for more than there is changes nothing. With false the last characters are kept, not
    // the first, and a negative count empties the string.
    s.Keep(5, true);
    EXPECT_STREQ(s.CString(), "abc");
    s.Keep(2, false);
    EXPECT_STREQ(s.CString(), "bc");
    s.Keep(-1, true);
    EXPECT_EQ(s.Length(), 0);

    s.AssignCString("123456789012345");
    // The string already holds 15 characters, so the new one is dropped and nothing is pushed out.
    s.AppendChar('!');
    EXPECT_STREQ(s.CString(), "123456789012345");
    s.RemoveLast(13);
    EXPECT_STREQ(s.CString(), "12");
    s.AppendSpaces(2);
    s.AppendNumber(-7);
    EXPECT_STREQ(s.CString(), "12  -7");
    EXPECT_EQ(s.CharAt(0, '?'), '1');
    // "12", two spaces and "-7" make six characters, so index 6 is the first one out of range from
    // either end.
    EXPECT_EQ(s.CharAt(6, '?'), '?');
    EXPECT_EQ(s.CharFromEnd(0), '7');
    EXPECT_EQ(s.CharFromEnd(6), 0);
    s.SetCharAt(1, 'X');
    s.SetCharAt(50, 'Y');
    EXPECT_STREQ(s.CString(), "1X  -7");
    // Source and target are the same object, so the append must work with the length from before
    // it began: 6 characters become 12.
    s.Append(s);
    EXPECT_STREQ(s.CString(), "1X  -71X  -7");
}

TEST(PString, AppendDecimal)
{
    struct Case {
        float value;
        int digits;
        // The first case guards the zero after the point, which must not turn 1.05 into 1.5. 12.25
        // is exact as a float, so 12.2 comes from the conversion itself. Zero digits still give
        // one.
        const char* text;
    } cases[] = {{1.05f, 2, "1.05"}, {3.0f, 1, "3.0"}, {0.5f, 3, "0.500"}, {12.25f, 1, "12.2"}, {7.0f, 0, "7.0"}};
    for (const Case& c : cases) {
        PString31 s;
        s.AppendDecimal(c.value, c.digits);
        EXPECT_STREQ(s.CString(), c.text) << c.value << " " << c.digits;
    }
}

TEST(PString, ToInteger)
{
    struct Case {
        const char* text;
        // Leading spaces are skipped and reading stops at the first character that is no digit. A
        // sign without digits gives 0.
        int value;
    } cases[] = {{"  -42abc", -42}, {"-", 0}, {"abc", 0}, {"17", 17}, {"", 0}, {" 0009x", 9}};
    for (const Case& c : cases)
        EXPECT_EQ(PString31(c.text).ToInteger(), c.value) << c.text;
}

TEST(PString, CompareAndEquals)
{
    EXPECT_EQ(PString15("abc").Compare(PString15("ABD"), false), -1);
    EXPECT_EQ(PString15("abc").Compare(PString15("ABC"), false), 0);
    EXPECT_EQ(PString15("abc").Compare(PString15("ABC"), true), 1);
    EXPECT_EQ(PString15("ab").Compare(PString15("abc"), true), -1);
    EXPECT_EQ(PString15("").Compare(PString15("a"), true), -1);
    // 0xE9 is 233 and 'z' is 122; compared as signed chars it would be -23 and sort first.
    EXPECT_EQ(PString15("\xE9").Compare(PString15("z"), true), 1);  // unsigned bytes
    EXPECT_TRUE(PString15("abc").Equals(PString31("abc")));
    EXPECT_FALSE(PString15("abc").Equals(PString31("abC")));
}

TEST(PString, Resources)
{
    PString255 s;
    s.LoadResource(1);
    EXPECT_STREQ(s.CString(), "Kestrin: Vorlund");
    s.LoadResource(999999);
    EXPECT_EQ(s.Length(), 0);
    PString15 shortOne;
    shortOne.LoadResource(1);
    // The resource has 16 characters, so the last one is lost. After "A" there is room for 14,
    // which ends the text at "Vorlu".
    EXPECT_EQ(shortOne.Length(), 15);
    shortOne.AssignCString("A");
    shortOne.AppendResource(1);
    EXPECT_STREQ(shortOne.CString(), "AKestrin: Vorlu");
}

TEST(PString, RandomLettersFillToCapacity)
{
    PString31 s("ab");
    s.FillRandomLetters();
    // The two letters already there stay, and 29 random ones are added behind them.
    EXPECT_EQ(s.Length(), 31);
    EXPECT_EQ(s.CharAt(0, 0), 'a');
    for (int i = 2; i < 31; ++i)
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(s.CharAt(i, 0))));
    s.SetRandomLetters();
    EXPECT_EQ(s.Length(), 31);
}

TEST(PString, StreamRoundTripStaysInStep)
{
    TempDir dir;
    const std::string path = dir.File("strings.bin");
    const std::string twoHundred(200, 'q');
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, 0));
        PString255().WriteToStream(out);
        PString255(twoHundred.c_str()).Write(out);
        // A marker byte after each long string shows at once if a read took too few or too many
        // bytes.
        out.WriteUInt8(0x5A);
        PString255(twoHundred.c_str()).Write(out);
        out.WriteUInt8(0xA5);
        ASSERT_TRUE(out.Close());
    }
    // An empty string is stored as its length byte alone, and each long one as 1 + 200 bytes.
    EXPECT_EQ(ReadWholeFile(path).size(), 1u + 201u + 1u + 201u + 1u);

    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    PString255 empty("not empty");
    empty.Read(in);
    EXPECT_EQ(empty.Length(), 0);
    PString255 full;
    full.Read(in);
    EXPECT_EQ(std::string(full.CString()), twoHundred);
    EXPECT_EQ(in.ReadUInt8(), 0x5A);
    // A stored string longer than the field keeps its first bytes and the stream stays in step.
    PString31 narrow;
    narrow.Read(in);
    EXPECT_EQ(std::string(narrow.CString()), std::string(31, 'q'));
    EXPECT_EQ(in.ReadUInt8(), 0xA5);
    EXPECT_FALSE(in.HasError());
}

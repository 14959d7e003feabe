/*
 * Checks what RootObject and ApplicationClient do when a subclass overrides nothing. The two empty
 * subclasses exist only to reach those defaults.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/ApplicationClient.h"
#include "framework/FileStream.h"
#include "framework/PString.h"
#include "support/TempDir.h"

namespace {
class Plain : public RootObject {};
class QuietClient : public ApplicationClient {};
} // namespace

TEST(RootObject, DefaultsCloneToNullAndStreamNothing)
{
    Plain plain;
    EXPECT_EQ(plain.Clone(), nullptr);

    TempDir dir;
    const std::string path = dir.File("plain.bin");
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, 0));
        plain.Write(out);
        ASSERT_TRUE(out.Close());
    }
    // The default Write() adds no bytes, and the default Read() asks for none, so reading the
    // empty file below raises no error.
    EXPECT_TRUE(ReadWholeFile(path).empty());
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    plain.Read(in);
    EXPECT_FALSE(in.HasError());
}

TEST(ApplicationClient, DefaultsClearTheFlagsAndAnswerTrue)
{
    QuietClient client;
    uint8_t record[kDisplaySettingsSize];
    // A non-zero fill shows exactly what gets cleared: the first two bytes become 0 and the third
    // keeps 0xAB.
    std::fill(std::begin(record), std::end(record), 0xAB);
    client.GetDisplaySettings(record);
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(record[1], 0);
    EXPECT_EQ(record[2], 0xAB);

    // Starts with text in it, so a length of 0 proves that the call emptied it.
    PString31 text("something");
    client.GetExtraText(text);
    EXPECT_EQ(text.Length(), 0);
    EXPECT_TRUE(client.Hook17(1));
    EXPECT_TRUE(client.Hook18(1, 2, 3));
    EXPECT_TRUE(client.Hook19(1));
    EXPECT_TRUE(client.Hook20(1, 2));
    EXPECT_TRUE(client.Hook21());
    client.Hook22();  // with no Application, nothing to quit
}

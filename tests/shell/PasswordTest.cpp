// Player passwords: the salted record, its whole-record check, and the dialog that sets and asks
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "framework/FileStream.h"
#include "framework/PString.h"
#include "framework/Random.h"
#include "framework/SoundManager.h"
#include "framework/TextField.h"
#include "platform/Events.h"
#include "shell/PasswordRecord.h"

namespace {

PString63 Text(const char* s)
{
    PString63 t;
    t.AssignCString(s);
    return t;
}

// A stand-in digest whose output is 0x41, then 0, then bytes that depend on the input: two
// inputs agree up to the zero byte and differ after it.
void ZeroAfterFirstByte(const uint8_t* bytes, size_t length, uint8_t out[password::kDigestBytes])
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        h = (h ^ bytes[i]) * 16777619u;
    out[0] = 0x41;
    out[1] = 0;
    for (size_t i = 2; i < password::kDigestBytes; ++i) {
        h = h * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>(h >> 24);
    }
}

bool Contains(const std::vector<uint8_t>& bytes, const std::string& text)
{
    const std::vector<uint8_t> wanted(text.begin(), text.end());
    return std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end()) != bytes.end();
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(PasswordRecordTest, TheRecordMatchesItsTextOnly)
{
    struct Case {
        const char* set;
        const char* typed;
        bool matches;
    } cases[] = {
        {"eagle", "eagle", true},
        {"eagle", "Eagle", false},
        {"eagle", "eagle ", false},
        {"", "", true},
        {"", "x", false},
        {"x", "", false},
        {"a long password of many words", "a long password of many words", true},
    };
    for (const Case& c : cases) {
        PString63 record;
        password::MakeRecord(Text(c.set), record);
        ASSERT_EQ(record.Length(), static_cast<int>(password::kRecordBytes));
        EXPECT_EQ(password::Matches(Text(c.typed), record), c.matches) << c.set << " / " << c.typed;
    }
}

TEST(PasswordRecordTest, TheSaltIsFreshAndLeavesTheGeneratorsAlone)
{
    gRandom.Seed(77);
    gPresentationRandom.Seed(88);
    PString63 first;
    PString63 second;
    password::MakeRecord(Text("eagle"), first);
    password::MakeRecord(Text("eagle"), second);
    EXPECT_EQ(gRandom.State(), 77u);
    EXPECT_EQ(gPresentationRandom.State(), 88u);
    // The same password gives two different records, each matched by it.
    EXPECT_FALSE(first.Equals(second));
    EXPECT_TRUE(password::Matches(Text("eagle"), first));
    EXPECT_TRUE(password::Matches(Text("eagle"), second));
}

TEST(PasswordRecordTest, DigestsAgreeingUpToAZeroByteDoNotMatch)
{
    const uint8_t salt[password::kSaltBytes] = {1, 2, 3};
    PString63 record;
    password::MakeRecordWithSalt(Text("north"), salt, record, ZeroAfterFirstByte);
    EXPECT_TRUE(password::Matches(Text("north"), record, ZeroAfterFirstByte));
    EXPECT_FALSE(password::Matches(Text("south"), record, ZeroAfterFirstByte));
    EXPECT_FALSE(password::Matches(Text(""), record, ZeroAfterFirstByte));
}

TEST(PasswordRecordTest, ARecordOfAnotherShapeNeverMatches)
{
    PString63 record;
    password::MakeRecord(Text(""), record);
    PString63 cut;
    cut.Assign(record);
    cut.RemoveLast(1);
    EXPECT_FALSE(password::Matches(Text(""), cut));
    PString63 empty;
    EXPECT_FALSE(password::Matches(Text(""), empty));
    // One byte changed anywhere in the record.
    for (int i = 0; i < static_cast<int>(password::kRecordBytes); i += 7) {
        PString63 changed;
        changed.Assign(record);
        changed.SetCharAt(i, static_cast<char>(changed.CharAt(i, 0) ^ 0x10));
        EXPECT_FALSE(password::Matches(Text(""), changed)) << i;
    }
}

class PasswordDialogTest : public GameFixture {
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        game_ = &StartToMainScreen();
        game_->SetHumanPlayers(2);
        game_->SetPlayKind(kPlayOneMachine);
    }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }
    // The dialog for the side; its prompt.
    std::string Ask(int32_t side)
    {
        game_->SetLocalSide(side);
        game_->AskPlayerPassword();
        if (!game_->PasswordField())
            return "";
        const std::vector<std::string> texts = TextsBelow(game_->DialogPane());
        return texts.empty() ? "" : texts[0];
    }
    void Enter(const char* text)
    {
        ASSERT_NE(game_->PasswordField(), nullptr);
        for (const char* c = text; *c; ++c)
            game_->PasswordField()->TypeChar(static_cast<uint8_t>(*c));
        game_->HandleCommand(118);
    }
    Game* game_ = nullptr;
};

TEST_F(PasswordDialogTest, TheFirstEntrySetsThePasswordAndLaterOnesMustMatch)
{
    EXPECT_EQ(Ask(0), "(Axis Player)  Enter a New Password");
    ASSERT_NE(game_->PasswordField(), nullptr);
    // With two players at the dialog the battle's sounds are heard 500 metres further away.
    ASSERT_NE(gSoundManager, nullptr);
    EXPECT_EQ(gSoundManager->DistanceOffset(), 500.0f);
    EXPECT_TRUE(game_->PasswordField()->IsMasked());
    ASSERT_NE(game_->PasswordCancelButton(), nullptr);
    EXPECT_FALSE(game_->PasswordCancelButton()->IsVisible());
    Enter("tiger moth");
    EXPECT_EQ(game_->PasswordField(), nullptr);
    EXPECT_EQ(game_->DialogPane(), nullptr);
    EXPECT_TRUE(game_->HasPasswordMark(kAxisSide));
    EXPECT_EQ(game_->PasswordRecord(kAxisSide).Length(), static_cast<int>(password::kRecordBytes));

    // The second side's first request asks for a new one although the first side has one.
    EXPECT_EQ(Ask(1), "(Allied Player)  Enter a New Password");
    Enter("");
    EXPECT_EQ(game_->DialogPane(), nullptr);
    EXPECT_EQ(game_->PasswordRecord(kAlliedSide).Length(), static_cast<int>(password::kRecordBytes));

    // Wrong: a beep, the cancel button, the dialog stays for any number of tries.
    EXPECT_EQ(Ask(0), "(Axis Player)  Enter Password");
    for (int tries = 0; tries < 3; ++tries) {
        const unsigned beeps = platform::BeepCount();
        Enter("tiger math");
        EXPECT_EQ(platform::BeepCount(), beeps + 1u);
        ASSERT_NE(game_->PasswordField(), nullptr);
        EXPECT_EQ(game_->PasswordField()->Length(), 0);
        EXPECT_TRUE(game_->PasswordCancelButton()->IsVisible());
    }
    Enter("tiger moth");
    EXPECT_EQ(game_->PasswordField(), nullptr);

    // The empty password is matched only by the empty text.
    EXPECT_EQ(Ask(1), "(Allied Player)  Enter Password");
    Enter("x");
    EXPECT_NE(game_->PasswordField(), nullptr);
    Enter("");
    EXPECT_EQ(game_->PasswordField(), nullptr);
}

TEST_F(PasswordDialogTest, CancelAfterAWrongPasswordLeadsToTheMainScreen)
{
    Ask(0);
    Enter("first");
    Ask(0);
    Enter("second");
    ASSERT_TRUE(game_->PasswordCancelButton()->IsVisible());
    game_->HandleCommand(99);
    EXPECT_EQ(game_->PasswordField(), nullptr);
    EXPECT_NE(game_->MainScreen(), nullptr);
}

TEST_F(PasswordDialogTest, OneHumanPlayerIsNotAskedButMarked)
{
    game_->SetHumanPlayers(1);
    game_->SetLocalSide(1);
    game_->AskPlayerPassword();
    EXPECT_EQ(game_->PasswordField(), nullptr);
    EXPECT_EQ(game_->DialogPane(), nullptr);
    EXPECT_TRUE(game_->HasPasswordMark(kAlliedSide));
    EXPECT_EQ(game_->PasswordRecord(kAlliedSide).Length(), 0);
}

TEST_F(PasswordDialogTest, NoRecordOrSavedFileHoldsTheTypedText)
{
    const std::string typed = "Sunflower Seventeen";
    Ask(0);
    Enter(typed.c_str());
    Ask(1);
    Enter(typed.c_str());
    for (int side = 0; side < 2; ++side) {
        const PString& record = game_->PasswordRecord(SideNumber(side));
        const std::string bytes(record.CString(), static_cast<size_t>(record.Length()));
        EXPECT_EQ(bytes.find("Sunflower"), std::string::npos);
    }
    const std::filesystem::path path = userDir_.Path() / "plain.sav";
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.string().c_str(), true, 0));
        game_->WriteSavedGame(out);
        ASSERT_TRUE(out.Close());
    }
    const std::vector<uint8_t> file = FileBytes(path);
    ASSERT_FALSE(file.empty());
    EXPECT_FALSE(Contains(file, typed));
    EXPECT_FALSE(Contains(file, "Sunflower"));
    // The records travel in the file as they are.
    const PString& record = game_->PasswordRecord(kAxisSide);
    EXPECT_TRUE(Contains(file, std::string(record.CString(), static_cast<size_t>(record.Length()))));
}

#include <cstring>
#include <vector>

#include "GameFixture.h"
#include "framework/FileStream.h"
#include "framework/Folders.h"
#include "shell/GameOptions.h"

namespace {

// A preferences file as the game writes it: version 0, display record, options record.
std::vector<unsigned char> MakeFile(uint8_t version, int8_t fill)
{
    std::vector<unsigned char> bytes(kPreferencesFileSize, 0);
    bytes[0] = version;
    for (int i = 0; i < kDisplaySettingsSize; ++i)
        bytes[1 + i] = static_cast<unsigned char>(i * 3 + 1);
    int8_t record[kOptionsRecordSize];
    SetDefaultOptions(record);
    for (int i = 0; i < kOptionsRecordSize; ++i)
        bytes[1 + kDisplaySettingsSize + i] = static_cast<unsigned char>(fill == 0 ? record[i] : fill);
    return bytes;
}

unsigned char& FileOption(std::vector<unsigned char>& file, int offset)
{
    return file[1 + kDisplaySettingsSize + offset];
}

void ExpectDefaults(const Game& game)
{
    int8_t defaults[kOptionsRecordSize];
    SetDefaultOptions(defaults);
    EXPECT_EQ(std::memcmp(game.Options(), defaults, kOptionsRecordSize), 0);
    EXPECT_EQ(gDisplaySettings[0], 0);
    EXPECT_EQ(gDisplaySettings[1], 0);
}

} // namespace

TEST(GameOptionsTest, DefaultsAsTheTableGivesThem)
{
    int8_t record[kOptionsRecordSize];
    SetDefaultOptions(record);
    const struct {
        int offset;
        int8_t value;
    } cases[] = {{kOptionSound, 2},
                 {ShowBasesOption, 0},
                 {kOptionTreeDisplay, 2},
                 {UnitScaleOption, 2},
                 {kOptionFogOfWar, 2},
                 {kOptionGamma, 1},
                 {19, 1},
                 {kOptionTerrainElements, 2},
                 {26, 12},
                 {43, 7},
                 {51, 30},
                 {55, 5},
                 {CoveredArcsOption, 1},
                 {kOptionEscapeMinimises, 0},
                 {1082, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(record[c.offset], c.value) << "offset " << c.offset;
}

TEST(GameOptionsTest, OutOfRangeBytesTakeTheirDefaultAndKeptBytesStay)
{
    int8_t record[kOptionsRecordSize];
    std::memset(record, 0, sizeof record);
    record[kOptionSound] = 3;
    record[kOptionTreeDisplay] = -1;
    record[kOptionGamma] = 9;
    record[kOptionHorizon] = 4;
    record[kOptionLastAddress] = -56; // 200 as an octet
    record[40] = 99;
    record[500] = -7;
    CheckOptionRanges(record);
    EXPECT_EQ(record[kOptionSound], 2);
    EXPECT_EQ(record[kOptionTreeDisplay], 2);
    EXPECT_EQ(record[kOptionGamma], 1);
    EXPECT_EQ(record[kOptionHorizon], 4);
    EXPECT_EQ(record[kOptionLastAddress], -56);
    EXPECT_EQ(record[40], 99);
    EXPECT_EQ(record[500], -7);
}

TEST_F(GameFixture, NoPreferencesFileGivesTheDefaults)
{
    Game& game = Start();
    ExpectDefaults(game);
    EXPECT_FLOAT_EQ(game.GammaFromOption(), 1.1f);
    EXPECT_EQ(game.Option(ZoomOption), 1);
    EXPECT_EQ(std::memcmp(game.Options(), game.SecondPlayerOptions(), kOptionsBlockSize), 0);
}

TEST_F(GameFixture, AfterShutdownTheFileHoldsVersionDisplayAndOptions)
{
    Game& game = Start();
    game.SetOption(kOptionFogOfWar, 3);
    game.SetCameraAngleOption(-40);
    Shutdown();
    const std::vector<unsigned char> bytes = ReadWholeFile(PreferencesPath());
    ASSERT_EQ(bytes.size(), 1148u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1 + kDisplaySettingsSize + kOptionFogOfWar], 3);

    // The view bytes are not remembered.
    Open(800, 600);
    Game& again = Start();
    EXPECT_EQ(again.Option(kOptionFogOfWar), 3);
    EXPECT_EQ(again.CameraAngleOption(), 0);
}

TEST_F(GameFixture, AVersionOtherThanZeroGivesTheDefaults)
{
    std::vector<unsigned char> file = MakeFile(1, 0);
    FileOption(file, kOptionSound) = 0;
    WriteWholeFile(PreferencesPath(), file);
    ExpectDefaults(Start());
}

TEST_F(GameFixture, AShortFileGivesTheDefaults)
{
    std::vector<unsigned char> file = MakeFile(0, 0);
    FileOption(file, kOptionSound) = 0;
    file.resize(kPreferencesFileSize - 1);
    WriteWholeFile(PreferencesPath(), file);
    ExpectDefaults(Start());
}

TEST_F(GameFixture, LoadingAppliesItsRulesAndKeepsWhatItDoesNotUse)
{
    std::vector<unsigned char> file = MakeFile(0, 0);
    FileOption(file, kOptionSound) = 0;
    FileOption(file, kOptionClearedOnLoad) = 5;
    FileOption(file, CoveredArcsOption) = 0;
    FileOption(file, kOptionSmokeGraphics) = 7;
    const unsigned char address[4] = {192, 168, 0, 254};
    for (int i = 0; i < 4; ++i)
        FileOption(file, kOptionLastAddress + i) = address[i];
    FileOption(file, 700) = 0xAB;
    WriteWholeFile(PreferencesPath(), file);

    Game& game = Start();
    EXPECT_EQ(game.Option(kOptionSound), 0);
    EXPECT_EQ(game.Option(kOptionClearedOnLoad), 0);
    EXPECT_EQ(game.Option(CoveredArcsOption), 1);
    EXPECT_EQ(game.Option(kOptionSmokeGraphics), 2);
    EXPECT_EQ(game.Option(kViewVictoryFlags), 1);
    EXPECT_EQ(std::memcmp(game.Options(), game.SecondPlayerOptions(), kOptionsBlockSize), 0);
    for (int i = 0; i < kDisplaySettingsSize; ++i)
        EXPECT_EQ(gDisplaySettings[i], file[1 + i]) << i;

    // What was kept goes back byte for byte.
    Shutdown();
    const std::vector<unsigned char> written = ReadWholeFile(PreferencesPath());
    ASSERT_EQ(written.size(), 1148u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(written[1 + kDisplaySettingsSize + kOptionLastAddress + i], address[i]);
    EXPECT_EQ(written[1 + kDisplaySettingsSize + 700], 0xAB);
}

TEST(GameOptionsTest, AGameThatNeverLoadedWritesNothing)
{
    TempDir dir;
    SetUserDataFolder(dir.Path());
    {
        Game game;
        game.SetLocalSide(1);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Kestrin QZ Prefs"));
    SetUserDataFolder({});
}

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/FileChooser.h"
#include "framework/FileReference.h"
#include "framework/FileStream.h"
#include "framework/Folders.h"
#include "support/AppFixture.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The chooser in the middle of the 800 x 600 screen.
constexpr int kLeft = (800 - FileChooser::kWidth) / 2;
constexpr int kTop = (600 - FileChooser::kHeight) / 2;

int RowY(int row)
{
    return kTop + FileChooser::kListTop + row * FileChooser::kRowHeight + FileChooser::kRowHeight / 2;
}

class FileChooserTest : public AppFixture {
  protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        StartWith(client_ = new RecordingClient);
        savedProgram_ = ProgramFolder();
        SetProgramFolder(program_.Path());
        SetUserDataFolder(user_.Path());
        fs::create_directories(program_.Path() / "PBEM");
        fs::create_directories(user_.Path() / "PBEM");
        WriteWholeFile((program_.Path() / "PBEM" / "alpha.txt").string(), {'a'});
        WriteWholeFile((user_.Path() / "PBEM" / "Bravo.TXT").string(), {'b'});
        WriteWholeFile((user_.Path() / "PBEM" / "charlie.txt").string(), {'c'});
        WriteWholeFile((user_.Path() / "PBEM" / "other.qve").string(), {'q'});
    }
    void TearDown() override
    {
        SetProgramFolder(savedProgram_);
        SetUserDataFolder({});
        AppFixture::TearDown();
    }
    static void ClickOk() { Click(kLeft + FileChooser::kOkLeft + 10, kTop + FileChooser::kButtonTop + 10); }
    static void ClickCancel()
    {
        Click(kLeft + FileChooser::kCancelLeft + 10, kTop + FileChooser::kButtonTop + 10);
    }

    RecordingClient* client_ = nullptr;
    TempDir program_;
    TempDir user_;
    fs::path savedProgram_;
};

} // namespace

TEST_F(FileChooserTest, ReturnsThePickedFileUnderScriptedClicks)
{
    Click(kLeft + 40, RowY(1));
    ClickOk();
    FileReference chosen;
    FileStream* stream = OpenFileDialog("PBEM", "txt0", nullptr, nullptr, nullptr, 0, &chosen);
    ASSERT_NE(stream, nullptr);
    EXPECT_STREQ(chosen.name.CString(), "Bravo.TXT");
    EXPECT_EQ(stream->ReadUInt8(), 'b');
    delete stream;
    EXPECT_EQ(app().FrontWindow(), nullptr);
    EXPECT_TRUE(client_->commands.empty());
}

TEST_F(FileChooserTest, DoubleClickChoosesAndCancelGivesNothing)
{
    platform::Event down;
    down.kind = platform::EventKind::MouseDown;
    down.x = kLeft + 40;
    down.y = RowY(2);
    down.button = platform::MouseButton::Left;
    down.doubleClick = true;
    platform::InjectEvent(down);
    Release(down.x, down.y);
    FileReference chosen;
    FileStream* stream = OpenFileDialog("PBEM", "txt0", nullptr, nullptr, nullptr, 0, &chosen);
    ASSERT_NE(stream, nullptr);
    EXPECT_STREQ(chosen.name.CString(), "charlie.txt");
    delete stream;

    Click(kLeft + 40, RowY(0));
    ClickCancel();
    EXPECT_EQ(OpenFileDialog("PBEM", "txt0", nullptr, nullptr, nullptr, 0, &chosen), nullptr);
}

TEST_F(FileChooserTest, OkWithoutASelectionDoesNothing)
{
    ClickOk();
    ClickCancel();
    EXPECT_EQ(OpenFileDialog("PBEM", "txt0", "qve0", nullptr, nullptr, 0, nullptr), nullptr);
}

TEST_F(FileChooserTest, ScrollsThroughALongList)
{
    for (int i = 0; i < 20; ++i)
        WriteWholeFile((user_.Path() / "PBEM" / ("turn " + std::to_string(10 + i) + ".txt")).string(),
                       {static_cast<unsigned char>(i)});
    auto* chooser = new FileChooser;
    chooser->Open("PBEM", "txt0", nullptr, nullptr, nullptr);
    EXPECT_EQ(chooser->FileCount(), 23);
    const int barX = kLeft + FileChooser::kListLeft + FileChooser::kListWidth + 10;
    const int downY = kTop + FileChooser::kListTop + FileChooser::kVisibleRows * FileChooser::kRowHeight - 10;
    for (int i = 0; i < 15; ++i)
        Click(barX, downY);
    Pump(100);
    EXPECT_EQ(chooser->FirstVisible(), 23 - FileChooser::kVisibleRows);
    Click(kLeft + 40, RowY(FileChooser::kVisibleRows - 1));
    Pump();
    // Left in the test folder for a person to look at.
    app().RootPane()->Invalidate();
    app().DrawFrame();
    const platform::Surface565& frame = app().Frame();
    EXPECT_TRUE(WritePng565("chooser.png", frame.pixels, frame.width, frame.height, frame.pitch));
    ClickOk();
    Pump();
    ASSERT_TRUE(chooser->IsDone());
    ASSERT_NE(chooser->Chosen(), nullptr);
    EXPECT_STREQ(chooser->Chosen()->name.CString(), "turn 29.txt");
    delete chooser;
}

namespace {

// A button that opens the chooser from its release, as a screen's button command does: the
// chooser's own loop runs while the button's click is still being delivered.
class ChooserButton : public Pane {
  public:
    void MouseUp(int32_t, int32_t, bool) override
    {
        FileReference chosen;
        if (FileStream* stream = OpenFileDialog("PBEM", "txt0", nullptr, nullptr, nullptr, 0, &chosen)) {
            name = chosen.name.CString();
            delete stream;
        }
    }
    std::string name;
};

} // namespace

TEST_F(FileChooserTest, TakesClicksWhenOpenedByAButtonsRelease)
{
    auto* button = new ChooserButton;
    button->Place(nullptr, 10, 10, 60, 30);
    button->TakeMouse();
    Click(20, 20);
    Click(kLeft + 40, RowY(2));
    ClickOk();
    Pump();
    EXPECT_EQ(button->name, "charlie.txt");
    EXPECT_EQ(app().FrontWindow(), nullptr);
    delete button;
}

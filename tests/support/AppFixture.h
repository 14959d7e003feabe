#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Pane.h"
#include "platform/Events.h"
#include "support/ScriptedInput.h"

// A headless Application of 800 by 600 for one test, with the process-wide input state reset.
class AppFixture : public ::testing::Test {
  protected:
    // Both generators start here in every test, in place of the clock the program seeds from.
    static constexpr uint32_t kTestSeed = 1;

    void SetUp() override;
    void TearDown() override;

    // Hands the client over and takes the display, as the program does before its loop.
    void StartWith(ApplicationClient* client);
    // Runs event steps until the injected events are used up (and then one more).
    static void Pump(int maxSteps = 50) { scripted::Pump(maxSteps); }
    // A plain pane of the given screen placement under parent (root when null).
    Pane* MakePane(Pane* parent, int x, int y, int w, int h);

    // Scripted machine events.
    static void Click(int x, int y, bool right = false, bool shift = false)
    {
        scripted::Click(x, y, right, shift);
    }
    static void Press(int x, int y, bool right = false) { scripted::Press(x, y, right); }
    static void Release(int x, int y, bool right = false) { scripted::Release(x, y, right); }
    static void Move(int x, int y) { scripted::Move(x, y); }
    static void Type(uint8_t c, bool keypad = false, bool alt = false) { scripted::Type(c, keypad, alt); }
    static void Arrow(platform::Key key) { scripted::Arrow(key); }

    Application& app() { return *gApplication; }
};

class RecordingClient;

// The headless Application above, started with a RecordingClient and reading the pictures the build
// made beside the program; SaveFrame writes what was last drawn as a PNG for a person to look at.
class PictureAppFixture : public AppFixture {
  protected:
    void SetUp() override;
    void TearDown() override;
    bool SaveFrame(const std::string& name);

    RecordingClient* client_ = nullptr;

  private:
    std::string savedFolder_;
};

// A client that writes down what reaches it.
class RecordingClient : public ApplicationClient {
  public:
    struct Key {
        uint8_t code;
        uint8_t flag;
    };
    void HandleKey(uint8_t code, uint8_t flag, int) override { keys.push_back({code, flag}); }
    void HandleCommand(int32_t command) override { commands.push_back(command); }
    void OnFrame() override { ++frames; }
    void Idle() override { ++idles; }
    void OnDisplayReady() override { ++readies; }

    std::vector<Key> keys;
    std::vector<int32_t> commands;
    int frames = 0;
    int idles = 0;
    int readies = 0;
};

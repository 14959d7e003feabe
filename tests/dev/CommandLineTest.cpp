#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dev/CommandLine.h"

namespace {

TEST(CommandLineTest, SwitchesAndTheirRefusals)
{
    struct Case {
        std::vector<const char*> args;
        bool ok;
        bool help;
        long frames;
    };
    const Case cases[] = {
        {{}, true, false, -1},
        {{"--help"}, true, true, -1},
        {{"-h"}, true, true, -1},
        {{"--windowed", "--frames", "12"}, true, false, 12},
        {{"--frames"}, false, false, -1},
        {{"--frames", "x"}, false, false, -1},
        {{"--frames", "-3"}, false, false, -1},
        {{"--frames", "5x"}, false, false, -1},
        {{"--fullscreen"}, false, false, -1},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"kestrin"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        DevSwitches switches;
        EXPECT_EQ(ParseDevSwitches(static_cast<int>(argv.size()), argv.data(), switches), c.ok)
            << argv.size();
        if (c.ok) {
            EXPECT_EQ(switches.help, c.help);
            EXPECT_EQ(switches.frames, c.frames);
        }
    }
}

TEST(CommandLineTest, UsageNamesEverySwitch)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    PrintUsage(file);
    std::rewind(file);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, file))
        text += buffer;
    std::fclose(file);
    EXPECT_EQ(text.rfind("Usage: kestrin", 0), 0u) << text;
    for (const char* name : {"--windowed", "--headless", "--frames N", "--demo", "--help"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
}

} // namespace

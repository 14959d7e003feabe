#include "support/TestAudio.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace {

// 22,050 Hz, 16-bit stereo: the game's own rate, so nothing is resampled on the way out.
class TestAudioOutput {
  public:
    TestAudioOutput()
    {
        folder_ = std::filesystem::temp_directory_path() / ("kestrin-audio-" + std::to_string(getpid()));
        std::error_code ignored;
        std::filesystem::create_directories(folder_, ignored);
        output_ = (folder_ / "output.wav").string();
        const std::string config = (folder_ / "alsoft.conf").string();
        std::ofstream out(config);
        out << "[general]\n"
               "drivers = wave\n"
               "frequency = 22050\n"
               "channels = stereo\n"
               "sample-type = int16\n"
               "hrtf = false\n"
               "dither = false\n"
               "[wave]\n"
               "file = "
            << output_ << "\n";
        out.close();
        setenv("ALSOFT_CONF", config.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_LOGLEVEL", "0", 1);
    }

    ~TestAudioOutput()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::string& Output() const { return output_; }

  private:
    std::filesystem::path folder_;
    std::string output_;
};

TestAudioOutput& Instance()
{
    static TestAudioOutput instance;
    return instance;
}

// Made before main runs, so before any test can touch the sound output.
[[maybe_unused]] const bool kMadeEarly = (Instance(), true);

} // namespace

const std::string& TestAudioOutputPath()
{
    return Instance().Output();
}

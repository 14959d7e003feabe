#include "Speech.h"

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Synth.h"

namespace {

uint32_t Read32(const std::string& b, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

uint16_t Read16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

bool SafeWord(const std::string& w)
{
    if (w.empty())
        return false;
    for (char c : w)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            return false;
    return true;
}

} // namespace

bool Speak(const std::string& voice, int speed, int pitch, const std::string& text,
           std::vector<double>& samples, std::string& error)
{
    samples.clear();
    // The voice goes on a command line: only a plain name. The text goes through a file.
    if (!SafeWord(voice) || speed < 80 || speed > 450 || pitch < 0 || pitch > 99 || text.empty()) {
        error = "speak needs a voice name, a speed of 80 to 450, a pitch of 0 to 99 and some text";
        return false;
    }
    static int made = 0;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("contentgen-speech-" + std::to_string(getpid()) + "-" + std::to_string(++made) + ".txt");
    {
        std::ofstream out(file, std::ios::binary);
        out << text << '\n';
        if (!out) {
            error = "cannot write the text for espeak-ng";
            return false;
        }
    }
    const std::string command = "espeak-ng --stdout -v " + voice + " -s " + std::to_string(speed) + " -p " +
                                std::to_string(pitch) + " -f '" + file.string() + "' 2>/dev/null";
    std::string bytes;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            bytes.append(buffer, got);
        const int status = pclose(pipe);
        std::filesystem::remove(file);
        if (status != 0) {
            error = "espeak-ng failed (is it installed? tools/packages.txt lists it)";
            return false;
        }
    } else {
        std::filesystem::remove(file);
        error = "cannot run espeak-ng";
        return false;
    }
    // A wave written to a pipe: RIFF, its format chunk, then the data chunk, whose length the
    // program cannot know beforehand, so the samples run to the end of the output.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        error = "espeak-ng gave no wave";
        return false;
    }
    size_t at = 12;
    bool format = false;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = Read32(bytes, at + 4);
        if (id == "fmt ") {
            if (size < 16 || at + 8 + 16 > bytes.size() || Read16(bytes, at + 8) != 1 ||
                Read16(bytes, at + 10) != 1 || Read32(bytes, at + 12) != static_cast<uint32_t>(kSynthRate) ||
                Read16(bytes, at + 22) != 16) {
                error = "espeak-ng's wave is not 16-bit mono at the synthesiser's rate";
                return false;
            }
            format = true;
        } else if (id == "data") {
            if (!format)
                break;
            for (size_t i = at + 8; i + 1 < bytes.size(); i += 2)
                samples.push_back(static_cast<int16_t>(Read16(bytes, i)) / 32768.0);
            if (samples.empty())
                error = "espeak-ng spoke nothing";
            return !samples.empty();
        }
        if (size > bytes.size() - at - 8)
            break;
        at += 8 + size + (size & 1);
    }
    error = "espeak-ng's wave has no data";
    return false;
}

// A fixture that points the game's program folder at the build's, where the content was made, and
// puts the old one back after the test; and the game's own reading of one of its pictures there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/BmpReader.h"
#include "framework/Folders.h"
#include "framework/PictureResource.h"

class BuildProgramFolder : public ::testing::Test {
  protected:
    void SetUp() override
    {
        saved_ = ProgramFolder();
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
    }
    void TearDown() override { SetProgramFolder(saved_); }

  private:
    std::filesystem::path saved_;
};

// The picture as the game finds and reads it; a failure to find or read it fails the test.
inline BmpImage ReadBuiltPicture(uint32_t number)
{
    BmpImage image;
    std::string path;
    EXPECT_TRUE(FindBitmapFile(number, path)) << "picture " << number;
    EXPECT_EQ(ReadBmpFile(path.c_str(), image), BmpResult::Ok) << path;
    return image;
}

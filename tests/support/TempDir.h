#pragma once
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

std::vector<unsigned char> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);

// Points the user's data folder, and with it the game's temporary files folder, at a fresh folder
// for the lifetime of the object, so that a test can see what was left there.
class GameTempFolderOverride {
  public:
    GameTempFolderOverride();
    ~GameTempFolderOverride();
    GameTempFolderOverride(const GameTempFolderOverride&) = delete;
    GameTempFolderOverride& operator=(const GameTempFolderOverride&) = delete;

    // The game's temporary files folder, made when first asked for.
    std::filesystem::path Path() const;
    bool IsEmpty() const;

  private:
    TempDir folder_;
};

// Points the system temporary folder (TMPDIR) at a fresh folder for the lifetime of the object,
// so that a test can see what was left there.
class TempFolderOverride {
  public:
    TempFolderOverride();
    ~TempFolderOverride();
    TempFolderOverride(const TempFolderOverride&) = delete;
    TempFolderOverride& operator=(const TempFolderOverride&) = delete;

    const std::filesystem::path& Path() const { return folder_.Path(); }
    bool IsEmpty() const { return std::filesystem::is_empty(folder_.Path()); }

  private:
    TempDir folder_;
    bool hadOld_ = false;
    std::string old_;
};

#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "framework/Folders.h"

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrin-test-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data()))
        path_ = made;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

std::vector<unsigned char> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

GameTempFolderOverride::GameTempFolderOverride()
{
    SetUserDataFolder(folder_.Path());
}

GameTempFolderOverride::~GameTempFolderOverride()
{
    SetUserDataFolder({});
}

std::filesystem::path GameTempFolderOverride::Path() const
{
    return TemporaryFilesFolder();
}

bool GameTempFolderOverride::IsEmpty() const
{
    const std::filesystem::path folder = folder_.Path() / "Temporary Files";
    std::error_code error;
    return !std::filesystem::exists(folder, error) || std::filesystem::is_empty(folder, error);
}

TempFolderOverride::TempFolderOverride()
{
    if (const char* old = std::getenv("TMPDIR")) {
        hadOld_ = true;
        old_ = old;
    }
    setenv("TMPDIR", folder_.Path().c_str(), 1);
}

TempFolderOverride::~TempFolderOverride()
{
    if (hadOld_)
        setenv("TMPDIR", old_.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

#include "framework/Folders.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "framework/FileProblems.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTextDataFolderNotWritable = 31030;
constexpr int kTextContentNotFound = 31036;

fs::path gProgramFolder;
fs::path gUserDataFolder;

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

fs::path DefaultUserDataFolder()
{
    // A relative XDG_DATA_HOME is invalid by the desktop's rules and is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return fs::path(xdg) / "kestrin";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return fs::path(home) / ".local" / "share" / "kestrin";
    // No home at all (a bare service account): keep the data beside the program.
    return ProgramFolder() / "User Data";
}

} // namespace

fs::path ProgramFolder()
{
    if (gProgramFolder.empty()) {
        std::error_code error;
        const fs::path exe = fs::read_symlink("/proc/self/exe", error);
        gProgramFolder = ChooseProgramFolder(error ? fs::current_path(error) : exe.parent_path());
    }
    return gProgramFolder;
}

std::vector<fs::path> ContentFolderCandidates(const fs::path& binaryFolder)
{
    return {binaryFolder, (binaryFolder / ".." / "share" / "kestrin").lexically_normal()};
}

fs::path FindContentFolder(const fs::path& binaryFolder)
{
    std::error_code error;
    for (const fs::path& candidate : ContentFolderCandidates(binaryFolder)) {
        fs::path found;
        if (FindIgnoringCase(candidate, "Demo Data", found) && fs::is_directory(found, error))
            return candidate;
    }
    return {};
}

fs::path ChooseProgramFolder(const fs::path& binaryFolder)
{
    const fs::path found = FindContentFolder(binaryFolder);
    if (!found.empty())
        return found;
    std::string looked;
    for (const fs::path& candidate : ContentFolderCandidates(binaryFolder))
        looked += (looked.empty() ? "" : ", ") + candidate.string();
    ReportFileProblem(kTextContentNotFound, looked, 0);
    return binaryFolder;
}

void SetProgramFolder(const fs::path& folder)
{
    gProgramFolder = folder;
}

fs::path UserDataFolder()
{
    if (gUserDataFolder.empty())
        gUserDataFolder = DefaultUserDataFolder();
    std::error_code error;
    fs::create_directories(gUserDataFolder, error);
    if (error || ::access(gUserDataFolder.c_str(), W_OK | X_OK) != 0) {
        const int reason = error ? error.value() : errno;
        ReportFileProblem(kTextDataFolderNotWritable, gUserDataFolder.string(), reason);
    }
    return gUserDataFolder;
}

fs::path TemporaryFilesFolder()
{
    const fs::path folder = UserDataFolder() / "Temporary Files";
    std::error_code error;
    fs::create_directory(folder, error);
    if (!error && fs::is_directory(fs::symlink_status(folder, error)) && !error)
        return folder;
    fs::path system = fs::temp_directory_path(error);
    return error || system.empty() ? UserDataFolder() : system;
}

void SetUserDataFolder(const fs::path& folder)
{
    gUserDataFolder = folder;
}

bool FindIgnoringCase(const fs::path& base, const fs::path& relative, fs::path& found)
{
    std::error_code error;
    fs::path current = base;
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == ".")
            continue;
        fs::path exact = current / part;
        if (fs::exists(exact, error)) {
            current = exact;
            continue;
        }
        bool matched = false;
        for (fs::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
            if (EqualIgnoringCase(it->path().filename().string(), name)) {
                current = it->path();
                matched = true;
                break;
            }
        }
        if (!matched)
            return false;
    }
    found = current;
    return true;
}

bool ExtensionMatchesType(const fs::path& file, const char* typeCode)
{
    if (!typeCode)
        return true;
    const std::string code(typeCode, strnlen(typeCode, 3));
    const std::string extension = file.extension().string();
    return !extension.empty() && EqualIgnoringCase(extension.substr(1), code);
}

bool PathToPString(const fs::path& path, PString& out)
{
    const std::string text = path.string();
    if (text.size() > static_cast<size_t>(out.Capacity()) || text.find('\0') != std::string::npos) {
        out.Clear();
        return false;
    }
    out.AssignCString(text.c_str());
    return true;
}

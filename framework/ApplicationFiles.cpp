#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/Application.h"
#include "framework/FileReference.h"
#include "framework/FileStream.h"
#include "framework/Files.h"
#include "framework/Folders.h"
#include "framework/PointerList.h"
#include "framework/PosixFile.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kModeEmailText = 10;

fs::path InFolder(const fs::path& root, const char* subfolder)
{
    return (subfolder && subfolder[0]) ? root / subfolder : root;
}

std::string TypeExtension(const char* typeCode)
{
    std::string extension(".");
    extension.append(typeCode, strnlen(typeCode, 3));
    return extension;
}

int gLastFileFailure = 0;

// Opens a stream on a path, or answers null with nothing left open; damaged tells whether the
// file was refused for its seal.
FileStream* OpenStream(const fs::path& path, bool forWriting, uint32_t mode, bool* damaged = nullptr)
{
    gLastFileFailure = 0;
    if (damaged)
        *damaged = false;
    PString255 text;
    if (!PathToPString(path, text))
        return nullptr;
    auto* stream = new FileStream;
    if (!stream->OpenPath(text.CString(), forWriting, mode)) {
        if (damaged)
            *damaged = stream->SealBroken() || stream->TooLarge();
        gLastFileFailure = stream->SystemError();
        DeleteAndNull(stream);
        return nullptr;
    }
    return stream;
}

// Letters, digits and most punctuation stay; what a file system or a shell could take for
// structure, and every control character, becomes a space.
char CleanNameChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127)
        return ' ';
    if (std::strchr("|\\<,.>?*/:\"", c))
        return ' ';
    return c;
}

int CompareReferences(RootObject* a, RootObject* b, void*)
{
    return static_cast<FileReference*>(a)->name.Compare(static_cast<FileReference*>(b)->name, false);
}

bool NameListed(const ObjectList& list, const std::string& name)
{
    PString255 wanted;
    wanted.AssignCString(name.c_str());
    for (int i = 0; i < list.Count(); ++i)
        if (static_cast<FileReference*>(list.GetAt(i))->name.Compare(wanted, false) == 0)
            return true;
    return false;
}

// Appends the folder's files of one type that are not listed yet.
void ListFolder(const fs::path& folder, const char* typeCode, ObjectList& list)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error) || !ExtensionMatchesType(it->path(), typeCode))
            continue;
        const std::string name = it->path().filename().string();
        auto* reference = new FileReference;
        if (name.size() > 255 || !PathToPString(it->path(), reference->path) || NameListed(list, name)) {
            delete reference;
            continue;
        }
        reference->name.AssignCString(name.c_str());
        list.Append(reference);
    }
}

} // namespace

FileStream* Application::OpenFileForReading(const FileReference& reference, uint32_t mode, bool* damaged)
{
    return OpenStream(reference.path.CString(), false, mode, damaged);
}

int Application::LastFileFailure()
{
    return gLastFileFailure;
}

FileStream* Application::OpenProgramFile(const char* name, bool mustExist)
{
    gLastFileFailure = 0;
    if (!name || !name[0])
        return nullptr;
    const fs::path path = UserDataFolder() / name;
    return mustExist ? OpenStream(path, false, 0) : OpenStream(path, true, 1);
}

std::string Application::ProgramFilePath(const char* name)
{
    return (UserDataFolder() / (name ? name : "")).string();
}

FileStream* Application::CreateTextFile(const char* typeCode, const char* name, const char* subfolder,
                                        uint32_t mode)
{
    gLastFileFailure = 0;
    if (!name)
        return nullptr;
    std::string cleaned(name);
    bool anyLetter = false;
    for (char& c : cleaned) {
        c = CleanNameChar(c);
        anyLetter = anyLetter || c != ' ';
    }
    if (!anyLetter || cleaned.size() > 255)
        return nullptr;
    if (typeCode)
        cleaned += TypeExtension(typeCode);
    else if (mode == kModeEmailText)
        cleaned += ".txt";
    return OpenStream(InFolder(UserDataFolder(), subfolder) / cleaned, true, mode);
}

bool Application::DeleteFile(const FileReference& reference)
{
    std::error_code error;
    return fs::remove(reference.path.CString(), error);
}

bool Application::FileExists(const char* name, const char* subfolder, const char* typeCode, bool text)
{
    if (!name)
        return false;
    std::string file(name);
    if (text)
        file += ".txt";
    else if (typeCode)
        file += TypeExtension(typeCode);
    const fs::path relative = (subfolder && subfolder[0]) ? fs::path(subfolder) / file : fs::path(file);
    fs::path found;
    return FindIgnoringCase(UserDataFolder(), relative, found) ||
           FindIgnoringCase(ProgramFolder(), relative, found);
}

bool Application::MakeFolder(const char* name)
{
    if (!name || !name[0])
        return false;
    fs::path found;
    std::error_code error;
    if (FindIgnoringCase(UserDataFolder(), name, found))
        return fs::is_directory(found, error);
    return fs::create_directory(UserDataFolder() / name, error);
}

void Application::StripFileExtension(PString& name)
{
    for (int i = 3; i >= 0; --i)
        if (name.Length() > i && name.CharFromEnd(i) == '.')
            name.RemoveLast(i + 1);
}

FileStream* CreateTempFile(bool forTransfer)
{
    const fs::path folder = TemporaryFilesFolder();
    // Exclusive creation: a name that exists already (or a planted link) is never opened.
    for (int attempt = 0; attempt < 99; ++attempt) {
        PString31 letters;
        letters.SetRandomLetters();
        PString255 path;
        if (!PathToPString(folder / letters.CString(), path))
            return nullptr;
        const int fd = ::open(path.CString(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        // Held while it is open, so that no other game's start-up takes it for a leftover.
        HoldJunkFile(fd);
        auto* stream = new FileStream;
        if (!stream->Attach(fd, path.CString(), forTransfer ? kModeTransfer : kModeTemporary)) {
            DeleteAndNull(stream);
            ::unlink(path.CString());
            return nullptr;
        }
        return stream;
    }
    return nullptr;
}

ObjectList* ListDirectory(const char* subfolder, const char* code1, const char* code2, const char* code3,
                          const char* code4)
{
    auto* list = new ObjectList;
    list->Initialize();
    const char* codes[4] = {code1, code2, code3, code4};
    // The user's folder first, so that its copy of a name wins over the shipped one.
    const fs::path roots[2] = {UserDataFolder(), ProgramFolder()};
    for (const fs::path& root : roots) {
        fs::path folder = root;
        if (subfolder && subfolder[0] && !FindIgnoringCase(root, subfolder, folder))
            continue;
        for (int i = 0; i < 4; ++i) {
            if (!codes[i] && i > 0)
                continue;
            ListFolder(folder, codes[i], *list);
            if (!codes[i])
                break;
        }
    }
    list->Sort(CompareReferences, nullptr);
    return list;
}

int Application::RemoveStaleTemporaryFiles()
{
    // Saves write beside their target, so the leftovers of one cut short lie in the data folder
    // or one of its folders; decoding copies lie in the system's temporary folder.
    const fs::path data = UserDataFolder();
    int removed = RemoveStaleJunkFiles(data.string());
    std::error_code error;
    for (fs::directory_iterator it(data, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        if (it->is_directory(kindError) && !it->is_symlink(kindError))
            removed += RemoveStaleJunkFiles(it->path().string());
    }
    const fs::path temporary = fs::temp_directory_path(error);
    if (!error && !temporary.empty())
        removed += RemoveStaleJunkFiles(temporary.string());
    // What a game cut short (killed during a transfer) left in the game's own folder.
    const fs::path own = data / "Temporary Files";
    if (fs::is_directory(fs::symlink_status(own, error)) && !error)
        removed += RemoveUnheldFiles(own.string());
    return removed;
}

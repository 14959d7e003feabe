// Attaching, finishing and the temporary files of the open modes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "framework/Application.h"
#include "framework/FileSeal.h"
#include "framework/FileStream.h"
#include "framework/Folders.h"
#include "framework/PosixFile.h"

namespace {
constexpr int kJunkAttempts = 99;

bool ReadsCompressedAtAttach(uint32_t mode)
{
    return mode == 3 || mode == 5 || mode == 9;
}

bool IsTemporaryFileMode(uint32_t mode)
{
    return mode == 2 || mode == 8;
}
} // namespace

bool FileStream::Reset(const char* path, uint32_t mode)
{
    if (handle_ >= 0 || tempHandle_ >= 0)
        Close();
    mode_ = mode;
    saving_ = false;
    currentJunkPath_.clear();
    readPos_ = readEnd_ = writeEnd_ = 0;
    error_ = false;
    systemError_ = 0;
    sealBroken_ = false;
    tooLarge_ = false;
    path_.Clear();
    // A cut path would name another file, which the modes rename over or delete.
    if (mode > 10 || (path && std::strlen(path) > 255)) {
        error_ = true;
        return false;
    }
    if (path)
        path_.AssignCString(path);
    return true;
}

bool FileStream::Attach(int handle, const char* path, uint32_t mode)
{
    // Why the file could not be opened, before closing anything changes errno.
    const int openError = handle < 0 ? errno : 0;
    if (!Reset(path, mode)) {
        if (handle >= 0)
            ::close(handle);
        return false;
    }
    handle_ = handle;
    if (handle < 0) {
        FailWith(openError);
        return false;
    }
    if (ReadsCompressedAtAttach(mode) && GetSize() > kLargestGameFile) {
        tooLarge_ = true;
        error_ = true;
        return false;
    }
    if (mode == 9)
        return DecodeToTempFile(false, false) && DecodeToTempFile(true, false);
    if (mode == 5)
        return DecodeSealed();
    if (ReadsCompressedAtAttach(mode))
        return DecodeToTempFile(true, false);
    return true;
}

bool FileStream::DecodeSealed()
{
    uint64_t codedSize = 0;
    switch (CheckFileSeal(handle_, GetSize(), codedSize)) {
    case SealState::kBroken:
        // Nothing of a changed file is decoded: its reader would take whatever the change made.
        sealBroken_ = true;
        error_ = true;
        return false;
    case SealState::kUnreadable:
        error_ = true;
        return false;
    case SealState::kAbsent:
    case SealState::kIntact:
        break;
    }
    return DecodeToTempFile(true, true, codedSize);
}

bool FileStream::OpenPath(const char* path, bool forWriting, uint32_t mode)
{
    if (!path) {
        Reset(nullptr, mode);
        error_ = true;
        return false;
    }
    if (!forWriting)
        return Attach(OpenOrdinaryFileForReading(path), path, mode);
    if (IsTemporaryFileMode(mode))
        return Attach(::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), path, mode);
    // A save: the content goes to a new file beside the target and replaces it only at Close.
    if (!Reset(path, mode))
        return false;
    if (!CreateJunkTempFile(Folder()))
        return false;
    handle_ = tempHandle_;
    currentJunkPath_ = tempPath_;
    tempHandle_ = -1;
    tempPath_.clear();
    saving_ = true;
    return true;
}

std::string FileStream::Folder() const
{
    const char* path = path_.CString();
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        return ".";
    if (slash == path)
        return "/";
    return std::string(path, static_cast<size_t>(slash - path));
}

bool FileStream::CreateJunkTempFile(const std::string& folder)
{
    DiscardTemp();
    const bool besideTarget = !folder.empty();
    const std::string where = besideTarget ? folder : TemporaryFilesFolder().string();
    for (int attempt = 0; attempt < kJunkAttempts; ++attempt) {
        PString31 name(kJunkFilePrefix);
        name.FillRandomLetters();
        std::string path = where;
        if (path.back() != '/')
            path += '/';
        path += name.CString();
        // Exclusive creation: an existing file or link of the same name is never opened. A file
        // that will replace a saved one gets the ordinary permissions, a scratch copy only ours.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              besideTarget ? 0666 : 0600);
        if (fd >= 0) {
            // Held while it exists under this name, so that no start-up takes it for a leftover.
            HoldJunkFile(fd);
            tempHandle_ = fd;
            tempPath_ = path;
            return true;
        }
        if (errno != EEXIST) {
            FailWith(errno);
            return false;
        }
    }
    FailWith(EEXIST);
    return false;
}

void FileStream::DiscardTemp()
{
    if (tempHandle_ >= 0)
        ::close(tempHandle_);
    if (!tempPath_.empty())
        ::unlink(tempPath_.c_str());
    tempHandle_ = -1;
    tempPath_.clear();
}

bool FileStream::CloseCurrent()
{
    bool ok = true;
    if (handle_ >= 0 && ::close(handle_) != 0)
        ok = false;
    handle_ = -1;
    if (!currentJunkPath_.empty())
        ::unlink(currentJunkPath_.c_str());
    currentJunkPath_.clear();
    saving_ = false;
    return ok;
}

bool FileStream::CommitTemp()
{
    bool ok = ::fsync(tempHandle_) == 0;
    if (!ok)
        FailWith(errno);
    if (::close(tempHandle_) != 0 && ok) {
        FailWith(errno);
        ok = false;
    }
    tempHandle_ = -1;
    if (ok && ::rename(tempPath_.c_str(), path_.CString()) == 0) {
        tempPath_.clear();
        SyncFolder(Folder());
        return true;
    }
    if (ok)
        FailWith(errno);
    DiscardTemp();
    return false;
}

bool FileStream::DecodeToTempFile(bool decode, bool rawHead, uint64_t codedSize)
{
    Flush();
    if (!CreateJunkTempFile(std::string()))
        return false;
    // A copy that cannot be written is the disk's fault, not the file's: errno tells them apart.
    errno = 0;
    const bool ok = decode ? SplayDecode(rawHead, codedSize) : UnarmourFromEmail();
    const int codingError = ok ? 0 : errno;
    // The copy becomes the current file even after a refused armour, so that the stream is in
    // a defined state; the caller discards the stream then.
    CloseCurrent();
    handle_ = tempHandle_;
    currentJunkPath_ = tempPath_;
    tempHandle_ = -1;
    tempPath_.clear();
    Rewind();
    if (!ok)
        FailWith(codingError);
    return ok;
}

bool FileStream::RewriteEncoded(bool compress, bool rawHead)
{
    Flush();
    if (error_ || path_.Length() == 0 || !CreateJunkTempFile(Folder())) {
        error_ = true;
        return false;
    }
    const bool coded = compress ? SplayEncode(rawHead) : ArmourForEmail();
    if (!coded)
        FailWith(errno);
    if (!coded || !CommitTemp()) {
        DiscardTemp();
        error_ = true;
        return false;
    }
    CloseCurrent();
    handle_ = ::open(path_.CString(), O_RDONLY | O_CLOEXEC);
    readPos_ = readEnd_ = 0;
    if (handle_ < 0)
        error_ = true;
    return handle_ >= 0;
}

bool FileStream::FinishEncoded(bool rawHead, bool armour, bool seal)
{
    const std::string folder = Folder();
    if (path_.Length() == 0 || !CreateJunkTempFile(folder))
        return false;
    SealCrc crc;
    if (!SplayEncode(rawHead, seal ? &crc : nullptr)) {
        FailWith(errno);
        DiscardTemp();
        return false;
    }
    if (seal && crc.Count() > 0) {
        // An empty file stays empty: it holds no game to check.
        uint8_t bytes[kSealSize];
        MakeSeal(crc, bytes);
        if (!WriteAllToFile(tempHandle_, bytes, kSealSize)) {
            FailWith(errno);
            DiscardTemp();
            return false;
        }
    }
    if (armour) {
        // The code is the armour's input; only the armoured text replaces the target.
        CloseCurrent();
        handle_ = tempHandle_;
        currentJunkPath_ = tempPath_;
        tempHandle_ = -1;
        tempPath_.clear();
        if (!CreateJunkTempFile(folder))
            return false;
        if (!ArmourForEmail()) {
            FailWith(errno);
            DiscardTemp();
            return false;
        }
    }
    return CommitTemp();
}

bool FileStream::Close()
{
    if (handle_ < 0 && tempHandle_ < 0) {
        DiscardTemp();
        return !error_;
    }
    Flush();
    bool ok = !error_;
    switch (mode_) {
    case 4:
    case 6:
    case 10:
        ok = ok && FinishEncoded(mode_ == 6, mode_ == 10, mode_ == 6);
        break;
    case 1:
        if (!saving_ && ::fsync(handle_) != 0)
            ok = false;
        [[fallthrough]];
    case 0:
        if (saving_) {
            // The finished content is moved over the target only when every byte reached it.
            tempHandle_ = handle_;
            tempPath_ = currentJunkPath_;
            handle_ = -1;
            currentJunkPath_.clear();
            ok = ok && CommitTemp();
        }
        break;
    default:
        break;
    }
    DiscardTemp();
    if (!CloseCurrent())
        ok = false;
    if (IsTemporaryFileMode(mode_) && path_.Length() > 0)
        ::unlink(path_.CString());
    error_ = !ok;
    return ok;
}

bool FileStream::CompressNow()
{
    Flush();
    if (handle_ >= 0 && !saving_ && ::fsync(handle_) != 0)
        error_ = true;
    mode_ = mode_ == 4 ? 0 : 2;
    const bool ok = RewriteEncoded(true, false);
    Rewind();
    return ok;
}

bool FileStream::ConvertToDecodedTemp()
{
    mode_ = mode_ == 2 ? 7 : 3;
    Rewind();
    const bool ok = DecodeToTempFile(true, false);
    if (path_.Length() > 0)
        ::unlink(path_.CString());
    return ok;
}

void FileStream::GetPath(bool withoutExtension, PString& out) const
{
    out = path_;
    if (withoutExtension)
        Application::StripFileExtension(out);
}

void FileStream::GetBaseName(PString& out) const
{
    const char* text = path_.CString();
    const char* slash = std::strrchr(text, '/');
    if (!slash) {
        // A bare name comes back whole, extension included.
        out = path_;
        return;
    }
    const char* dot = std::strrchr(slash, '.');
    const size_t length = dot ? static_cast<size_t>(dot - slash - 1) : std::strlen(slash + 1);
    PString255 name;
    name.AssignCString(std::string(slash + 1, length).c_str());
    out = name;
}

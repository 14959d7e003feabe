#pragma once
#include <cstdint>
#include <string>

#include "framework/PString.h"
#include "framework/RootObject.h"

class SealCrc;

// The one way data files are read and written: one 16,384-byte buffer, every number big-endian,
// and an open mode that decides what happens to the file when the stream is attached and when it
// is closed:
//   0 plain; 1 plain, synced to disk; 2 and 8 a temporary file, deleted at close;
//   3 compressed input, read through a decoded temporary copy; 5 the same with a raw head, and a
//     file that carries a seal (framework/FileSeal.h) is refused at attach when the seal fails;
//     these and mode 9 refuse at attach, unread, a file larger than kLargestGameFile;
//   4 written plain, compressed at close; 6 the same with a raw head, sealed after the code;
//   7 a received compressed file already turned into a decoded copy (ConvertToDecodedTemp);
//   9 an e-mail turn file, unarmoured and decoded into a temporary copy;
//   10 written plain, compressed and armoured for e-mail at close.
// A file that is saved (opened for writing with OpenPath in any mode but 2 and 8) never
// overwrites the old one until Close: the new content goes to a file beside it, is synced and
// renamed over it, so a failure at any step leaves the old file whole.
class FileStream : public RootObject {
  public:
    static constexpr int kBufferSize = 16384;
    static constexpr uint64_t kWholeFile = ~uint64_t{0};
    // The most a saved game, scenario or e-mail turn file may hold on disk: the shipped scenarios
    // are under 10 KB and a game under way a few hundred; even the largest map a game can hold
    // (530 x 530 cells, about 1 MB of cells) with its units and a minute's events stays within a
    // few megabytes before compression. A larger file is refused unread as damaged, rather than
    // holding the game while its every byte is checked and decoded.
    static constexpr uint64_t kLargestGameFile = uint64_t{16} << 20;

    FileStream();
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Takes an open file descriptor (the stream owns it from now on) and the path it belongs
    // to; modes 3, 5 and 9 decode at once. False when the handle is bad, the path too long, a
    // temporary file cannot be made, (mode 9) the armour is refused or (mode 5) the seal fails.
    bool Open(int handle, const char* path, uint32_t mode) { return Attach(handle, path, mode); }
    bool Attach(int handle, const char* path, uint32_t mode);
    // Opens the file at path for reading, or starts saving it (see above), then attaches.
    bool OpenPath(const char* path, bool forWriting, uint32_t mode);
    // Finishes the file as its mode says and answers whether every step succeeded. After a
    // failed save the old file is untouched and no temporary file is left.
    bool Close();

    bool IsOpen() const { return handle_ >= 0; }
    // Set by any failed read, write or seek, and by a read past the end of the file.
    bool HasError() const { return error_; }
    // For loaders that find the content itself wrong: later checks of HasError see it.
    void SetError() { error_ = true; }
    // The system's error number of the first call on the disk that failed (ENOSPC for a full
    // disk, EACCES for a folder that may not be written...); 0 when nothing of the kind failed,
    // as for a file refused for its content.
    int SystemError() const { return systemError_; }
    const PString& Path() const { return path_; }
    uint32_t Mode() const { return mode_; }
    // The CRC of the last e-mail text this stream accepted (mode 9).
    uint32_t LastEmailCrc() const { return lastEmailCrc_; }
    // The file carried a seal that did not match its bytes: it was changed after it was written.
    bool SealBroken() const { return sealBroken_; }
    // The file was refused unread for being far larger than any game file (kLargestGameFile).
    bool TooLarge() const { return tooLarge_; }

    // Compresses what was written so far into the file at the path and reads it from the start
    // (before a file is sent). Mode 4 becomes 0, every other mode 2.
    bool CompressNow();
    // A file that arrived compressed: decodes it into a temporary copy, deletes the compressed
    // file and reads the copy. Mode 2 becomes 7, every other mode 3.
    bool ConvertToDecodedTemp();

    void Rewind();
    void Skip(int32_t n);
    // The size of the current file; pending writes are not counted.
    uint32_t GetSize() const;
    // Bytes between the read position and the end of the file: the most that a count read from
    // the file can stand for.
    uint64_t GetRemaining() const;
    void GetPath(bool withoutExtension, PString& out) const;
    // The file name without its folder and extension.
    void GetBaseName(PString& out) const;

    // Past the end of the file the missing bytes read as zeros and the error flag is set.
    void ReadBytes(void* destination, int32_t n);
    uint8_t ReadUInt8();
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    float ReadFloat32();
    // The stored signed 16-bit value divided by scale.
    float ReadFixed16(float scale);
    void ReadUInt16Array(uint16_t* destination, int32_t count);

    void WriteBytes(const void* source, int32_t n);
    void WriteUInt8(uint8_t v);
    void WriteUInt16(uint16_t v);
    void WriteUInt32(uint32_t v);
    void WriteFloat32(float v);
    // value * scale in double, to the nearest whole number with halves away from zero (so a
    // negative value read back and saved again stays the same); the low 16 bits are written, so
    // values out of range wrap.
    void WriteFixed16(float value, float scale);
    void WriteUInt16Array(const uint16_t* source, int32_t count);
    void WriteZeros(int32_t n);
    // Writes what is pending in the buffer.
    void Flush();

    // Creates a file with a fresh "Junk File" name in folder (empty: the game's temporary files
    // folder), exclusively, and makes it the temporary file.
    bool CreateJunkTempFile(const std::string& folder);
    // Decodes (decode) or unarmours the current file into a temporary copy that becomes the
    // current file; the stream reads it from the start. Decoding takes only the first codedSize
    // bytes of the file (what comes before a seal).
    bool DecodeToTempFile(bool decode, bool rawHead, uint64_t codedSize = kWholeFile);
    // Replaces the file at the path with the compressed (compress) or armoured form of the
    // current file, synced and renamed over it, then reads that from the start.
    bool RewriteEncoded(bool compress, bool rawHead);

    // The coding steps: each reads the current file from its start and writes the temporary
    // file. False when a read or write fails, or (unarmouring) the text is not accepted. The
    // encoder adds what it writes to seal when one is given; the decoder reads at most codedSize
    // bytes.
    bool SplayEncode(bool rawHead, SealCrc* seal = nullptr);
    bool SplayDecode(bool rawHead, uint64_t codedSize = kWholeFile);
    bool ArmourForEmail();
    bool UnarmourFromEmail();

  private:
    // Closes what is open and takes the path and mode; false for a bad mode or a path too long.
    bool Reset(const char* path, uint32_t mode);
    // Reads until the buffer holds n bytes or the file ends: the count, -1 on failure.
    int32_t FillBlock(int32_t n);
    // The save at close of modes 4, 6 and 10: code beside the target (sealed, or armoured),
    // sync, rename over it.
    bool FinishEncoded(bool rawHead, bool armour, bool seal);
    // Mode 5 at attach: refuses a file whose seal fails and decodes the rest without the seal.
    bool DecodeSealed();
    // Moves the finished temporary file over the path.
    bool CommitTemp();
    void DiscardTemp();
    // Closes the current file, deleting it when it is one of ours.
    bool CloseCurrent();
    std::string Folder() const;
    // Records a failed call on the disk: the error flag and, when it is the first, its reason.
    void FailWith(int systemError);
    // Refills the buffer with one read: the count, 0 at the end of the file, -1 on failure.
    int32_t FillBuffer();

    int handle_ = -1;
    PString255 path_;
    uint32_t mode_ = 0;
    int tempHandle_ = -1;
    std::string tempPath_;
    // When the current file is one this stream made (a decoded copy or a save in progress), its
    // path, so that it is removed when the stream is done with it.
    std::string currentJunkPath_;
    // The current file is a save in progress whose content replaces the file at the path.
    bool saving_ = false;
    uint8_t buffer_[kBufferSize];
    int32_t readPos_ = 0;  // next unread byte
    int32_t readEnd_ = 0;  // end of the bytes read into the buffer
    int32_t writeEnd_ = 0; // end of the pending bytes
    uint32_t lastEmailCrc_ = 0;
    bool error_ = false;
    int systemError_ = 0;
    bool sealBroken_ = false;
    bool tooLarge_ = false;
};

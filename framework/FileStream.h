#pragma once
#include <cstdint>

#include "framework/PString.h"
#include "framework/RootObject.h"

// The one way data files are read and written: one 16,384-byte buffer, every number big-endian,
// and an open mode that decides what happens to the file when the stream is finished.
class FileStream : public RootObject {
public:
    static constexpr int kBufferSize = 16384;

    FileStream();
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Takes an open file descriptor; the stream owns it from now on.
    bool Open(int handle, const char* path, uint32_t mode) { return Attach(handle, path, mode); }
    bool Attach(int handle, const char* path, uint32_t mode);
    // Opens (reading) or creates and truncates (writing) the file at path, then attaches it.
    bool OpenPath(const char* path, bool forWriting, uint32_t mode);
    // Finishes the file as its mode says and reports whether everything reached the disk.
    bool Close();

    bool IsOpen() const { return handle_ >= 0; }
    // Set by any failed read, write or seek, and by a read past the end of the file.
    bool HasError() const { return error_; }
    const PString& Path() const { return path_; }
    uint32_t Mode() const { return mode_; }

    void Rewind();
    void Skip(int32_t n);
    uint32_t GetSize() const;

    // Past the end of the file the missing bytes read as zeros and the error flag is set.
    void ReadBytes(void* destination, int32_t n);
    uint8_t ReadUInt8();
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    float ReadFloat32();
    float ReadFixed16(float scale);
    void ReadUInt16Array(uint16_t* destination, int32_t count);

    void WriteBytes(const void* source, int32_t n);
    void WriteUInt8(uint8_t v);
    void WriteUInt16(uint16_t v);
    void WriteUInt32(uint32_t v);
    void WriteFloat32(float v);
    // value * scale + 0.5 in double, truncated toward zero; the low 16 bits are written.
    void WriteFixed16(float value, float scale);
    void WriteUInt16Array(const uint16_t* source, int32_t count);
    void WriteZeros(int32_t n);
    // Writes what is pending in the buffer.
    void Flush();

private:
    bool WriteAll(const uint8_t* data, int32_t n);

    int handle_ = -1;
    PString255 path_;
    uint32_t mode_ = 0;
    uint8_t buffer_[kBufferSize];
    int32_t readPos_ = 0;   // next unread byte
    int32_t readEnd_ = 0;   // end of the bytes read into the buffer
    int32_t writeEnd_ = 0;  // end of the pending bytes
    bool error_ = false;
};

// Whole-file splay coding of the current file into the temporary file.
#include <algorithm>

#include "framework/FileSeal.h"
#include "framework/FileStream.h"
#include "framework/PosixFile.h"
#include "framework/SplayCoder.h"

namespace {
bool WriteToDescriptor(void* context, const uint8_t* bytes, size_t count)
{
    return WriteAllToFile(*static_cast<const int*>(context), bytes, count);
}

// The encoder's output on its way to the file, counted into the seal that will follow it.
struct SealingSink {
    int fd;
    SealCrc* seal;
};

bool WriteAndSeal(void* context, const uint8_t* bytes, size_t count)
{
    auto* sink = static_cast<SealingSink*>(context);
    sink->seal->Add(bytes, count);
    return WriteAllToFile(sink->fd, bytes, count);
}
} // namespace

int32_t FileStream::FillBlock(int32_t n)
{
    readPos_ = readEnd_ = 0;
    if (handle_ < 0)
        return -1;
    while (readEnd_ < n) {
        const int64_t got = ReadFromFile(handle_, buffer_ + readEnd_, static_cast<size_t>(n - readEnd_));
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        readEnd_ += static_cast<int32_t>(got);
    }
    return readEnd_;
}

bool FileStream::SplayEncode(bool rawHead, SealCrc* seal)
{
    // Coding a file that could not be rewound would replace it with a part of itself.
    Rewind();
    if (error_ || tempHandle_ < 0)
        return false;
    SealingSink sealing{tempHandle_, seal};
    SplayEncoder encoder(seal ? WriteAndSeal : WriteToDescriptor,
                         seal ? static_cast<void*>(&sealing) : static_cast<void*>(&tempHandle_));
    encoder.Begin(rawHead);
    bool ok = true;
    for (;;) {
        const int32_t got = FillBlock(kBufferSize);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!encoder.Put(buffer_, static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    readPos_ = readEnd_ = 0;
    return ok && encoder.Finish();
}

bool FileStream::SplayDecode(bool rawHead, uint64_t codedSize)
{
    Rewind();
    if (error_ || tempHandle_ < 0)
        return false;
    SplayDecoder decoder(WriteToDescriptor, &tempHandle_);
    decoder.Begin(rawHead);
    bool ok = true;
    uint64_t left = codedSize;
    while (!decoder.Ended()) {
        const int32_t got =
            left == 0 ? 0 : FillBlock(static_cast<int32_t>(std::min<uint64_t>(kBufferSize, left)));
        if (got > 0)
            left -= static_cast<uint64_t>(got);
        if (got <= 0) {
            // A code that stops without its end symbol is decoded as far as it goes; the
            // readers of the copy find it short.
            ok = got == 0;
            break;
        }
        if (!decoder.Put(buffer_, static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    readPos_ = readEnd_ = 0;
    return ok;
}

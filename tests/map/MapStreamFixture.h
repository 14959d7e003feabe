#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/FileStream.h"
#include "framework/RootObject.h"
#include "map/Battlefield.h"
#include "support/TempDir.h"

using Bytes = std::vector<unsigned char>;

// What an object writes to a plain stream.
inline Bytes WrittenBytes(RootObject& object)
{
    TempDir dir;
    const std::string path = dir.File("written.bin");
    FileStream out;
    if (!out.OpenPath(path.c_str(), true, 0))
        return {};
    object.Write(out);
    if (!out.Close())
        return {};
    return ReadWholeFile(path);
}

// A map read from the bytes; null when the reader refuses them.
inline std::unique_ptr<Battlefield> MapFromBytes(const Bytes& bytes, bool* streamFailed = nullptr,
                                                 bool operationMap = false)
{
    TempDir dir;
    const std::string path = dir.File("map.bin");
    WriteWholeFile(path, bytes);
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 0))
        return nullptr;
    std::unique_ptr<Battlefield> map(Battlefield::CreateFromStream(in, operationMap));
    if (streamFailed)
        *streamFailed = in.HasError();
    in.Close();
    return map;
}

// Big-endian pieces of a hand-made map stream.
struct StreamBuilder {
    Bytes bytes;
    StreamBuilder& U8(unsigned v)
    {
        bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    StreamBuilder& U16(unsigned v) { return U8(v >> 8).U8(v & 0xFF); }
    StreamBuilder& U32(uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
    StreamBuilder& F32(float f)
    {
        uint32_t v;
        static_assert(sizeof v == sizeof f);
        std::memcpy(&v, &f, sizeof v);
        return U32(v);
    }
    StreamBuilder& Zeros(size_t n)
    {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
};

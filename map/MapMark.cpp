/*
 * Copies a smoke cloud whole, and carries it through the map stream as 25 bytes that Read and
 * Write must take in the same order.
 */
#include "map/MapMark.h"

#include "framework/FileStream.h"

RootObject* MapMark::Clone() const
{
    return new MapMark(*this);
}

void MapMark::Read(FileStream& stream)
{
    x = stream.ReadFloat32();
    y = stream.ReadFloat32();
    startStep = static_cast<int32_t>(stream.ReadUInt32());
    lifetime = static_cast<int32_t>(stream.ReadUInt32());
    radius = stream.ReadFloat32();
    // Widened with its sign: a stored byte of 255 comes back as -1.
    kind = static_cast<int8_t>(stream.ReadUInt8());
    spread = stream.ReadFloat32();
    // Clouds saved before the density was kept screen fully.
    if (spread == 0.0f)
        spread = 1.0f;
    driftX = driftY = 0.0f;
}

void MapMark::Write(FileStream& stream)
{
    stream.WriteFloat32(x);
    stream.WriteFloat32(y);
    stream.WriteUInt32(static_cast<uint32_t>(startStep));
    stream.WriteUInt32(static_cast<uint32_t>(lifetime));
    stream.WriteFloat32(radius);
    stream.WriteUInt8(static_cast<uint8_t>(kind));
    // A density of exactly 0 does not survive the round trip, since Read turns it into 1.0.
    stream.WriteFloat32(spread);
}

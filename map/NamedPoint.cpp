/*
 * Copies and streams a map point; Read and Write must handle the two values and the name in the
 * same order, or stored points load wrongly.
 */
#include "map/NamedPoint.h"

#include "framework/FileStream.h"

RootObject* NamedPoint::Clone() const
{
    auto* copy = new NamedPoint;
    copy->first = first;
    copy->second = second;
    copy->name.Assign(name);
    return copy;
}

void NamedPoint::Read(FileStream& stream)
{
    first = stream.ReadUInt32();
    second = stream.ReadUInt32();
    name.Read(stream);
}

void NamedPoint::Write(FileStream& stream)
{
    stream.WriteUInt32(first);
    stream.WriteUInt32(second);
    name.Write(stream);
}

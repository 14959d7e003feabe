/*
 * Gives the root class its defaults, which clone, read, write and copy nothing.
 */
#include "framework/RootObject.h"

RootObject::~RootObject() = default;

RootObject* RootObject::Clone() const
{
    return nullptr;
}

void RootObject::Read(FileStream&) {}

void RootObject::Write(FileStream&) {}

void RootObject::CopyTo(RootObject*) const {}

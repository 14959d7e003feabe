#include "framework/FileReference.h"

FileReference::FileReference(const char* name, const char* path)
{
    this->name.AssignCString(name);
    this->path.AssignCString(path);
}

RootObject* FileReference::Clone() const
{
    auto* copy = new FileReference;
    copy->name = name;
    copy->path = path;
    return copy;
}

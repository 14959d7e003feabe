#pragma once
#include "framework/PString.h"
#include "framework/RootObject.h"

// One file found in a folder: its name as listed and its full path.
class FileReference : public RootObject {
  public:
    FileReference() = default;
    FileReference(const char* name, const char* path);

    RootObject* Clone() const override;

    PString255 name;
    PString255 path;
};

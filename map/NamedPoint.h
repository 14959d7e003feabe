#pragma once
#include <cstdint>

#include "framework/PString.h"
#include "framework/RootObject.h"

// A named place on the map, carried with it: two values and a name.
class NamedPoint : public RootObject {
  public:
    // The smallest record in the map stream: two values and an empty name.
    static constexpr int kMinStreamBytes = 9;

    NamedPoint() = default;

    RootObject* Clone() const override;
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    uint32_t first = 0;
    uint32_t second = 0;
    PString255 name;
};

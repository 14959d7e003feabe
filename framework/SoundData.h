#pragma once
#include <cstdint>
#include <memory>

#include "framework/RootObject.h"

// One sound's samples, read whole from its file and kept in the sound manager's cache.
class SoundData : public RootObject {
  public:
    SoundData(uint32_t number, uint8_t variant) : number_(number), variant_(variant) {}

    // Reads the sound's file under the program folder (which ends with a separator).
    bool Load(const char* programFolder);

    uint32_t Number() const { return number_; }
    uint8_t Variant() const { return variant_; }
    const uint8_t* Samples() const { return samples_.get(); }
    uint32_t ByteCount() const { return byteCount_; }

  private:
    uint32_t number_;
    uint8_t variant_;
    std::unique_ptr<uint8_t[]> samples_;
    uint32_t byteCount_ = 0;
};

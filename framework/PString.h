#pragma once
#include <cstdint>

#include "framework/RootObject.h"

// A length-prefixed string of at most 255 characters with a fixed capacity. The bytes are the
// length, the text and a zero, so the text can be handed on as a C string. Every operation that
// adds text cuts it at the capacity; none fails.
class PString : public RootObject {
  public:
    PString(const PString&) = delete;
    PString& operator=(const PString& other)
    {
        Assign(other);
        return *this;
    }

    int Length() const { return data_[0]; }
    int Capacity() const { return capacity_; }
    const char* CString() const { return reinterpret_cast<const char*>(data_ + 1); }
    // The counted bytes: the length byte, then the text.
    const uint8_t* Data() const { return data_; }

    void Assign(const PString& other);
    // Counted bytes (length byte and text); null gives the empty string.
    void AssignCounted(const uint8_t* counted);
    // A C string up to its zero byte; null gives the empty string.
    void AssignCString(const char* text);
    void AssignNumber(int32_t n);
    // The numbered string resource; empty when there is none.
    void LoadResource(int id);
    void Clear() { SetLength(0); }

    void Append(const PString& other);
    void AppendCString(const char* text);
    void AppendResource(int id);
    void AppendNumber(int32_t n);
    // A non-negative value with a decimal point and exactly `digits` fraction digits.
    void AppendDecimal(float value, int digits);
    void AppendChar(char c);
    void AppendSpaces(int n);

    // The character at 0-based i, or fallback outside the text.
    char CharAt(int i, char fallback) const;
    // The character n places before the last one (n = 0: the last), 0 outside.
    char CharFromEnd(int n) const;
    void SetCharAt(int i, char c);
    void RemoveLast(int n);
    // Keeps the first n (fromStart) or the last n characters.
    void Keep(int n, bool fromStart);

    bool Equals(const PString& other) const;
    // -1, 0 or +1; letters compare as capitals unless caseSensitive.
    int Compare(const PString& other, bool caseSensitive) const;
    // Spaces, an optional '-', then decimal digits; 0 when no digit follows.
    int32_t ToInteger() const;

    // Fills every place up to the capacity with random letters from the temporary names' generator.
    void FillRandomLetters();
    void SetRandomLetters();

    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    void ReadFromStream(FileStream& stream);
    void WriteToStream(FileStream& stream) const;

  protected:
    PString(uint8_t* buffer, int capacity) : data_(buffer), capacity_(static_cast<int16_t>(capacity))
    {
        data_[0] = 0;
        data_[1] = 0;
    }

  private:
    void SetLength(int length);
    void AppendBytes(const char* text, int count);

    uint8_t* data_;
    int16_t capacity_;
};

// The capacity classes: the buffer lives inside the object.
template <int N> class PStringN final : public PString {
    static_assert(N > 0 && N <= 255);

  public:
    PStringN() : PString(buffer_, N) {}
    PStringN(const PStringN& other) : PString(buffer_, N) { Assign(other); }
    explicit PStringN(const PString& other) : PString(buffer_, N) { Assign(other); }
    explicit PStringN(const char* text) : PString(buffer_, N) { AssignCString(text); }
    PStringN& operator=(const PStringN& other)
    {
        Assign(other);
        return *this;
    }
    PStringN& operator=(const PString& other)
    {
        Assign(other);
        return *this;
    }

    RootObject* Clone() const override { return new PStringN(*this); }

  private:
    uint8_t buffer_[N + 2];
};

using PString15 = PStringN<15>;
using PString31 = PStringN<31>;
using PString63 = PStringN<63>;
using PString127 = PStringN<127>;
using PString255 = PStringN<255>;

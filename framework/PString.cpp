/*
 * Edits counted strings inside a fixed buffer. Text is mostly added through AppendBytes, which
 * cuts it to the room left, and the length byte and closing zero are written together by
 * SetLength. The loading and number methods empty the string and then append, while several Append
 * variants build a temporary string first. In a stream a string is its length byte and text,
 * without the closing zero.
 */
#include "framework/PString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/FileStream.h"
#include "framework/Random.h"
#include "framework/StringResources.h"

// A full string still has room for its zero: PString15 has 17 bytes, and the zero goes to index
// 16. Growing exposes whatever the buffer holds, so callers write the characters before they raise
// the length.
void PString::SetLength(int length)
{
    length = std::clamp(length, 0, static_cast<int>(capacity_));
    data_[0] = static_cast<uint8_t>(length);
    data_[length + 1] = 0;
}

// With 12 characters in a PString15, adding 5 copies 3 and ends at length 15; a full string is
// left as it was.
void PString::AppendBytes(const char* text, int count)
{
    const int length = Length();
    count = std::min(count, capacity_ - length);
    if (count <= 0)
        return;
    std::memmove(data_ + 1 + length, text, static_cast<size_t>(count));
    SetLength(length + count);
}

void PString::Assign(const PString& other)
{
    if (&other == this)
        return;
    AssignCounted(other.Data());
}

void PString::AssignCounted(const uint8_t* counted)
{
    if (!counted) {
        SetLength(0);
        return;
    }
    const int length = std::min<int>(counted[0], capacity_);
    std::memmove(data_ + 1, counted + 1, static_cast<size_t>(length));
    SetLength(length);
}

// The text must not lie in this string's own buffer, because emptying it first puts a zero on its
// first character. The scan stops at 256 bytes, beyond the largest capacity, and AppendBytes does
// the cutting.
void PString::AssignCString(const char* text)
{
    SetLength(0);
    if (text)
        AppendBytes(text, static_cast<int>(strnlen(text, 256)));
}

void PString::AssignNumber(int32_t n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    AssignCString(text);
}

void PString::LoadResource(int id)
{
    SetLength(0);
    const StringResource resource = FindStringResource(id);
    if (resource.text)
        AppendBytes(resource.text, resource.length);
}

void PString::Append(const PString& other)
{
    if (&other == this) {
        const PString255 copy(other);
        Append(copy);
        return;
    }
    AppendBytes(other.CString(), other.Length());
}

void PString::AppendCString(const char* text)
{
    PString255 temporary;
    temporary.AssignCString(text);
    Append(temporary);
}

void PString::AppendResource(int id)
{
    PString255 temporary;
    temporary.LoadResource(id);
    Append(temporary);
}

void PString::AppendNumber(int32_t n)
{
    PString15 temporary;
    temporary.AssignNumber(n);
    Append(temporary);
}

// The small addition keeps a float just below its decimal value from losing a digit: 2.05 would
// otherwise come out as 2.04. Further digits are cut, not rounded, so 1.999 with two digits gives
// 1.99.
void PString::AppendDecimal(float value, int digits)
{
    const float v = value + 0.00001f;
    const int32_t whole = static_cast<int32_t>(v);
    PString255 first;
    first.AssignNumber(whole);
    first.AppendChar('.');
    const float scaled = (v - static_cast<float>(whole)) * static_cast<float>(std::pow(10.0, digits));
    PString255 fraction;
    fraction.AssignNumber(static_cast<int32_t>(scaled));
    // The fraction is an integer and has lost its leading zeros: for 2.05 it is 5, so one zero
    // goes in before it.
    for (int i = fraction.Length(); i < digits; ++i)
        first.AppendChar('0');
    first.Append(fraction);
    Append(first);
}

void PString::AppendChar(char c)
{
    AppendBytes(&c, 1);
}

void PString::AppendSpaces(int n)
{
    for (int i = 0; i < n && Length() < capacity_; ++i)
        AppendChar(' ');
}

char PString::CharAt(int i, char fallback) const
{
    if (i < 0 || i >= Length())
        return fallback;
    return static_cast<char>(data_[i + 1]);
}

char PString::CharFromEnd(int n) const
{
    return CharAt(Length() - 1 - n, 0);
}

void PString::SetCharAt(int i, char c)
{
    if (i >= 0 && i < Length())
        data_[i + 1] = static_cast<uint8_t>(c);
}

void PString::RemoveLast(int n)
{
    if (n > 0)
        SetLength(std::max(Length() - n, 0));
}

// Keeping the last 2 of "abcdef" moves "ef" to the front. A negative n empties the string, and an
// n at or above the length changes nothing.
void PString::Keep(int n, bool fromStart)
{
    n = std::max(n, 0);
    const int length = Length();
    if (n >= length)
        return;
    if (!fromStart)
        std::memmove(data_ + 1, data_ + 1 + (length - n), static_cast<size_t>(n));
    SetLength(n);
}

bool PString::Equals(const PString& other) const
{
    return Length() == other.Length() && std::memcmp(data_ + 1, other.data_ + 1, Length()) == 0;
}

// Only a to z are folded; other bytes compare by unsigned value. When one text begins the other,
// the shorter comes first: "Car" against "CARS" gives -1 without case.
int PString::Compare(const PString& other, bool caseSensitive) const
{
    auto fold = [caseSensitive](uint8_t c) -> uint8_t {
        return (!caseSensitive && c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
    };
    const int common = std::min(Length(), other.Length());
    for (int i = 1; i <= common; ++i) {
        const uint8_t a = fold(data_[i]);
        const uint8_t b = fold(other.data_[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (Length() == other.Length())
        return 0;
    return Length() < other.Length() ? -1 : 1;
}

int32_t PString::ToInteger() const
{
    int i = 0;
    const int length = Length();
    while (i < length && CharAt(i, 0) == ' ')
        ++i;
    bool negative = false;
    if (i < length && CharAt(i, 0) == '-') {
        negative = true;
        ++i;
    }
    int64_t value = 0;
    bool any = false;
    while (i < length && CharAt(i, 0) >= '0' && CharAt(i, 0) <= '9') {
        // Capping at every digit keeps the 64-bit value from overflowing however long the text is.
        // "99999999999" gives 2147483647, and with a minus sign -2147483647.
        value = std::min<int64_t>(value * 10 + (CharAt(i, 0) - '0'), INT32_MAX);
        any = true;
        ++i;
    }
    if (!any)
        return 0;
    return static_cast<int32_t>(negative ? -value : value);
}

void PString::FillRandomLetters()
{
    // The places from the capacity down to the current end get letters, last place first.
    for (int place = capacity_; place > Length(); --place) {
        // Two draws per letter, case first and then letter; changing their order changes the names
        // that come from the same generator state.
        const bool lower = TemporaryNameRandom().Int(2) == 1;
        const int letter = TemporaryNameRandom().Int(26);
        data_[place] = static_cast<uint8_t>((lower ? 'a' : 'A') + letter);
    }
    SetLength(capacity_);
}

void PString::SetRandomLetters()
{
    SetLength(0);
    FillRandomLetters();
}

void PString::Read(FileStream& stream)
{
    ReadFromStream(stream);
}

void PString::Write(FileStream& stream)
{
    WriteToStream(stream);
}

void PString::ReadFromStream(FileStream& stream)
{
    const int stored = stream.ReadUInt8();
    // A stored length of 40 read into a PString31 keeps 31 bytes and skips 9.
    const int kept = std::min(stored, static_cast<int>(capacity_));
    stream.ReadBytes(data_ + 1, kept);
    SetLength(kept);
    // A string longer than this field holds is cut, but all of its bytes are consumed so the
    // fields after it are read from the right place.
    if (stored > kept)
        stream.Skip(stored - kept);
}

void PString::WriteToStream(FileStream& stream) const
{
    stream.WriteUInt8(static_cast<uint8_t>(Length()));
    stream.WriteBytes(data_ + 1, Length());
}

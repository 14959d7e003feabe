/*
 * Keeps a grid of equal-sized elements in one heap block and clears, copies or streams it whole.
 * The count, element size and column count describe that block and have to change with it.
 * Allocate and Read drop the old contents first, and Read checks a stored shape before handing it
 * to Allocate.
 */
#include "framework/Array2D.h"

#include <cstdlib>
#include <cstring>

#include "framework/FileStream.h"
#include "framework/Memory.h"

Array2D::~Array2D()
{
    Free();
}

void Array2D::Free()
{
    std::free(data_);
    data_ = nullptr;
    count_ = 0;
}

bool Array2D::Allocate(uint16_t elementSize, uint32_t rows, uint32_t columns)
{
    Free();
    // Computed in 64 bits: 65536 rows by 65536 columns would wrap to 0 in 32 bits, but here
    // exceeds UINT32_MAX and is refused.
    const uint64_t count = static_cast<uint64_t>(rows) * columns;
    const uint64_t bytes = count * elementSize;
    elementSize_ = elementSize;
    columns_ = columns;
    if (count > UINT32_MAX || bytes > kMaxBytes) {
        columns_ = 0;
        return false;
    }
    count_ = static_cast<uint32_t>(count);
    // Never a null block for an empty grid, so that "allocated" and "empty" stay distinct.
    data_ = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!data_) {
        count_ = 0;
        columns_ = 0;
        return false;
    }
    return true;
}

void Array2D::GetDimensions(uint32_t& rows, uint32_t& columns) const
{
    rows = Rows();
    columns = columns_;
}

void Array2D::SetAt(uint32_t row, uint32_t column, const void* source)
{
    BlockMove(source, ElementAt(row, column), elementSize_);
}

void Array2D::Clear()
{
    if (data_)
        std::memset(data_, 0, static_cast<size_t>(count_) * elementSize_);
}

// The source must hold the whole grid: 3 rows of 4 two-byte elements take 24 bytes.
void Array2D::CopyFrom(const void* source)
{
    if (data_)
        BlockMove(source, data_, static_cast<size_t>(count_) * elementSize_);
}

RootObject* Array2D::Clone() const
{
    auto* copy = new Array2D;
    copy->columns_ = columns_;
    copy->extra_ = extra_;
    copy->count_ = count_;
    copy->elementSize_ = elementSize_;
    // The shape fields are set first because CopyTo sizes the new block from the target, not from
    // this grid.
    CopyTo(copy);
    return copy;
}

void Array2D::CopyTo(RootObject* copy) const
{
    auto* target = static_cast<Array2D*>(copy);
    std::free(target->data_);
    target->data_ = nullptr;
    if (!data_)
        return;
    const size_t bytes = static_cast<size_t>(target->count_) * target->elementSize_;
    target->data_ = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (target->data_)
        std::memcpy(target->data_, data_, bytes);
    else
        target->count_ = 0;
}

// The order and widths of these fields must match Read. The row count is not stored.
void Array2D::Write(FileStream& stream)
{
    stream.WriteUInt32(count_);
    stream.WriteUInt16(elementSize_);
    stream.WriteUInt32(columns_);
    stream.WriteUInt32(extra_);
    if (data_)
        stream.WriteBytes(data_, static_cast<int32_t>(static_cast<size_t>(count_) * elementSize_));
}

void Array2D::Read(FileStream& stream)
{
    Free();
    const uint32_t count = stream.ReadUInt32();
    const uint16_t elementSize = stream.ReadUInt16();
    const uint32_t columns = stream.ReadUInt32();
    extra_ = stream.ReadUInt32();
    const uint64_t bytes = static_cast<uint64_t>(count) * elementSize;
    // Elements must fill whole rows: 12 with 4 columns gives 3 rows, 13 is refused. Zero columns
    // is valid only with no elements.
    const bool shapeFits = columns == 0 ? count == 0 : count % columns == 0;
    // Nothing is allocated for more bytes than the file still holds.
    if (stream.HasError() || !shapeFits || bytes > kMaxBytes || bytes > stream.GetRemaining()) {
        columns_ = 0;
        elementSize_ = 0;
        stream.SetError();
        return;
    }
    if (!Allocate(elementSize, columns ? count / columns : 0, columns)) {
        stream.SetError();
        return;
    }
    stream.ReadBytes(data_, static_cast<int32_t>(bytes));
    if (stream.HasError()) {
        // A read that fails part way leaves an empty grid, not a half-filled one.
        Free();
        columns_ = 0;
    }
}

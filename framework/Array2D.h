#pragma once
#include <cstdint>

#include "framework/RootObject.h"

// A rectangular grid of fixed-size elements in one heap block, row by row. The elements are
// opaque bytes to the array; it knows only their size. The map keeps its terrain grids in these.
class Array2D : public RootObject {
  public:
    Array2D() = default;
    ~Array2D() override;
    Array2D(const Array2D&) = delete;
    Array2D& operator=(const Array2D&) = delete;

    // Frees the old data and makes room for rows x columns elements (contents undefined).
    // Answers false, leaving the array empty, when the size cannot be had.
    bool Allocate(uint16_t elementSize, uint32_t rows, uint32_t columns);
    void Free();
    void GetDimensions(uint32_t& rows, uint32_t& columns) const;
    uint32_t Rows() const { return columns_ ? count_ / columns_ : 0; }
    uint32_t Columns() const { return columns_; }
    uint32_t Count() const { return count_; }
    uint16_t ElementSize() const { return elementSize_; }
    uint32_t Extra() const { return extra_; }
    void SetExtra(uint32_t extra) { extra_ = extra; }
    bool IsEmpty() const { return data_ == nullptr; }

    // The caller keeps row and column inside the grid.
    void SetAt(uint32_t row, uint32_t column, const void* source);
    void* ElementAt(uint32_t row, uint32_t column) const
    {
        return data_ + (static_cast<uint64_t>(row) * columns_ + column) * elementSize_;
    }
    // Typed views of the block, for grids whose element type the owner knows.
    template <typename T> T* As() const { return reinterpret_cast<T*>(data_); }
    template <typename T> T& At(uint32_t row, uint32_t column) const
    {
        return As<T>()[static_cast<uint64_t>(row) * columns_ + column];
    }
    bool InBounds(int64_t row, int64_t column) const
    {
        return row >= 0 && column >= 0 && column < columns_ && row < Rows();
    }

    void Clear();
    // Copies count x element size bytes from source into the data.
    void CopyFrom(const void* source);

    RootObject* Clone() const override;
    void CopyTo(RootObject* copy) const override;
    // u32 count, u16 element size, u32 columns, u32 extra, then the raw element bytes.
    void Write(FileStream& stream) override;
    // The same fields; a stream whose sizes do not fit together, or promise more bytes than the
    // file holds, leaves the array empty and sets the stream's error flag.
    void Read(FileStream& stream) override;

    // Larger grids than this are refused: no map needs them and a damaged stream must not
    // make the game ask for gigabytes.
    static constexpr uint64_t kMaxBytes = uint64_t(256) << 20;

  private:
    uint32_t columns_ = 0;
    uint32_t extra_ = 0;
    uint32_t count_ = 0;
    uint16_t elementSize_ = 0;
    uint8_t* data_ = nullptr;
};

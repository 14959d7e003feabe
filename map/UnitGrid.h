#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// The places of a list of units bucketed on a square grid, so that a question about the units
// within some reach of a point looks only at the cells around it instead of at every unit. The
// grid follows the list as it is: each Sync compares every entry's unit and place with what it
// holds and moves only the entries that changed between cells, so an answer is never stale
// however the units were moved. Entries are named by their index in the list and handed out in
// ascending order, so that a caller walking them does what a walk of the whole list would do
// with the units it would not turn away.
class UnitGrid {
  public:
    // What the grid holds of one entry of the list.
    struct Place {
        const void* unit;
        float x, y;
    };

    // Cells cover [0, width) x [0, height); places outside fall into the border cells.
    explicit UnitGrid(float cellSize = kDefaultCell) : cellSize_(cellSize) {}

    // Brings the grid to the list's entries: count of them, each one's unit and place.
    void Sync(const std::vector<Place>& places, float width, float height);
    void Sync(int32_t count, float width, float height, const auto& placeOf)
    {
        BeginSync(count, width, height);
        for (int32_t i = 0; i < count; ++i)
            Note(i, placeOf(i));
        EndSync(count);
    }

    // Appends to out, in ascending order, every entry whose place lies within `reach` of (x, y)
    // on each axis (a square around the point, a little wider to allow for the caller's float
    // rounding), and every entry whose place is not a finite number; with no finite point or
    // reach, every entry. A caller makes its own test of what comes.
    void Near(float x, float y, float reach, std::vector<int32_t>& out) const;

    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // Entries moved between cells since the grid was made (for the benchmarks).
    int64_t Moves() const { return moves_; }

    static constexpr float kDefaultCell = 100.0f;

  private:
    struct Entry {
        Place place;
        // -1 while in no cell; kUnplaced for a place that is not a finite number.
        int32_t cell;
    };
    static constexpr int32_t kUnplaced = -2;

    void BeginSync(int32_t count, float width, float height);
    void EndSync(int32_t count);
    void Note(int32_t index, const Place& place)
    {
        Entry& entry = entries_[static_cast<size_t>(index)];
        if (entry.place.unit == place.unit && SameBits(entry.place.x, place.x) &&
            SameBits(entry.place.y, place.y) && entry.cell != -1)
            return;
        Move(index, place);
    }
    void Move(int32_t index, const Place& place);
    void Leave(int32_t index);
    int32_t CellOf(float x, float y) const;
    int32_t Column(float x) const;
    int32_t Row(float y) const;
    // Places are compared bit for bit: a NaN place is the same place again, and -0 is not 0.
    static bool SameBits(float a, float b)
    {
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    }

    float cellSize_;
    float width_ = 0.0f, height_ = 0.0f;
    int32_t columns_ = 0, rows_ = 0;
    std::vector<Entry> entries_;
    std::vector<std::vector<int32_t>> cells_;
    std::vector<int32_t> unplaced_;
    int64_t moves_ = 0;
    // One bit an entry, set while an answer is gathered so that it comes out in order; all clear
    // between answers.
    mutable std::vector<uint64_t> found_;
};

#include "map/UnitGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>

int32_t UnitGrid::Column(float x) const
{
    // Places off the map belong to the border cells; the comparisons keep a huge value from
    // overflowing the conversion.
    if (!(x >= cellSize_))
        return 0;
    if (x >= static_cast<float>(columns_) * cellSize_)
        return columns_ - 1;
    return std::min(static_cast<int32_t>(x / cellSize_), columns_ - 1);
}

int32_t UnitGrid::Row(float y) const
{
    if (!(y >= cellSize_))
        return 0;
    if (y >= static_cast<float>(rows_) * cellSize_)
        return rows_ - 1;
    return std::min(static_cast<int32_t>(y / cellSize_), rows_ - 1);
}

int32_t UnitGrid::CellOf(float x, float y) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return kUnplaced;
    return Column(x) * rows_ + Row(y);
}

void UnitGrid::BeginSync(int32_t count, float width, float height)
{
    count = std::max(count, 0);
    const auto columns =
        std::max<int32_t>(1, static_cast<int32_t>(std::ceil(std::max(width, 0.0f) / cellSize_)));
    const auto rows =
        std::max<int32_t>(1, static_cast<int32_t>(std::ceil(std::max(height, 0.0f) / cellSize_)));
    if (columns != columns_ || rows != rows_ || !(width == width_) || !(height == height_)) {
        // Another map: every entry is placed afresh.
        width_ = width;
        height_ = height;
        columns_ = columns;
        rows_ = rows;
        cells_.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), {});
        unplaced_.clear();
        for (Entry& entry : entries_)
            entry.cell = -1;
    }
    // Entries past the list's end leave their cells; new ones start in none.
    for (auto i = static_cast<int32_t>(entries_.size()) - 1; i >= count; --i)
        Leave(i);
    entries_.resize(static_cast<size_t>(count), Entry{{nullptr, 0.0f, 0.0f}, -1});
}

void UnitGrid::EndSync(int32_t) {}

void UnitGrid::Sync(const std::vector<Place>& places, float width, float height)
{
    Sync(static_cast<int32_t>(places.size()), width, height,
         [&places](int32_t i) { return places[static_cast<size_t>(i)]; });
}

void UnitGrid::Leave(int32_t index)
{
    Entry& entry = entries_[static_cast<size_t>(index)];
    std::vector<int32_t>* members = nullptr;
    if (entry.cell == kUnplaced)
        members = &unplaced_;
    else if (entry.cell >= 0)
        members = &cells_[static_cast<size_t>(entry.cell)];
    if (members) {
        const auto at = std::find(members->begin(), members->end(), index);
        if (at != members->end()) {
            *at = members->back();
            members->pop_back();
        }
    }
    entry.cell = -1;
}

void UnitGrid::Move(int32_t index, const Place& place)
{
    Entry& entry = entries_[static_cast<size_t>(index)];
    const int32_t cell = CellOf(place.x, place.y);
    if (cell != entry.cell) {
        Leave(index);
        (cell == kUnplaced ? unplaced_ : cells_[static_cast<size_t>(cell)]).push_back(index);
        entry.cell = cell;
        ++moves_;
    }
    entry.place = place;
}

void UnitGrid::Near(float x, float y, float reach, std::vector<int32_t>& out) const
{
    if (!std::isfinite(x) || !std::isfinite(y) || !(reach < 1e30f)) {
        // No box to look in: every entry may be within reach.
        for (int32_t i = 0; i < Count(); ++i)
            out.push_back(i);
        return;
    }
    // Each entry found sets its bit, and the bits are read out in order: the same ascending list a
    // sort of the cells' members gives, as every entry is in one cell or among the unplaced.
    const size_t words = (entries_.size() + 63) / 64;
    if (found_.size() < words)
        found_.resize(words, 0);
    size_t lowWord = words, highWord = 0;
    const auto mark = [&](int32_t index) {
        const auto word = static_cast<size_t>(index) >> 6;
        found_[word] |= uint64_t{1} << (index & 63);
        lowWord = std::min(lowWord, word);
        highWord = std::max(highWord, word);
    };
    for (const int32_t index : unplaced_)
        mark(index);
    if (!entries_.empty() && reach >= 0.0f) {
        // Wider than asked by more than the caller's distance can be off by rounding.
        const float r = reach * 1.0001f + 0.01f;
        const int32_t c0 = Column(x - r), c1 = Column(x + r);
        const int32_t r0 = Row(y - r), r1 = Row(y + r);
        for (int32_t c = c0; c <= c1; ++c) {
            for (int32_t w = r0; w <= r1; ++w) {
                // Without a branch: whether a cell's entry lies in the square follows no order a
                // guess could, and an entry outside sets no bit. The words read out span every
                // entry looked at, a few more than hold bits.
                for (const int32_t index : cells_[static_cast<size_t>(c * rows_ + w)]) {
                    const Place& place = entries_[static_cast<size_t>(index)].place;
                    const auto inside = static_cast<uint64_t>(std::fabs(place.x - x) <= r) &
                                        static_cast<uint64_t>(std::fabs(place.y - y) <= r);
                    const auto word = static_cast<size_t>(index) >> 6;
                    found_[word] |= inside << (index & 63);
                    lowWord = std::min(lowWord, word);
                    highWord = std::max(highWord, word);
                }
            }
        }
    }
    for (size_t word = lowWord; word <= highWord && word < words; ++word) {
        for (uint64_t bits = found_[word]; bits != 0; bits &= bits - 1)
            out.push_back(static_cast<int32_t>(word * 64 + static_cast<size_t>(std::countr_zero(bits))));
        found_[word] = 0;
    }
}

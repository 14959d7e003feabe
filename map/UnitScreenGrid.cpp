#include "map/UnitScreenGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// Cells are sized for about one place each over the box of the places, within these bounds.
constexpr double kLeastCellMetres = 8.0;
constexpr int32_t kMostCells = 256;

// The cells of the places as counting-sorted runs: start[c] to start[c + 1] in members are cell
// c's places, in ascending order.
void Bucket(const std::vector<int32_t>& cellOf, int32_t cells,
            const std::vector<UnitScreenGrid::Place>& places, UnitScreenGrid::Run& run,
            std::vector<int32_t>& next)
{
    std::vector<int32_t>& start = run.start;
    std::vector<int32_t>& members = run.members;
    start.assign(static_cast<size_t>(cells) + 1, 0);
    for (const int32_t cell : cellOf)
        if (cell >= 0)
            ++start[static_cast<size_t>(cell) + 1];
    for (int32_t c = 0; c < cells; ++c)
        start[static_cast<size_t>(c) + 1] += start[static_cast<size_t>(c)];
    members.assign(static_cast<size_t>(start.back()), 0);
    next.assign(start.begin(), start.end() - 1);
    for (int32_t k = 0; k < static_cast<int32_t>(cellOf.size()); ++k)
        if (cellOf[static_cast<size_t>(k)] >= 0)
            members[static_cast<size_t>(next[static_cast<size_t>(cellOf[static_cast<size_t>(k)])]++)] = k;
    run.places.clear();
    for (const int32_t k : members)
        run.places.push_back(places[static_cast<size_t>(k)]);
}

int32_t CellOf(double v, double origin, double perMetre, int32_t cells)
{
    // Truncation floors every index that is not clamped to the first cell.
    const double index = (v - origin) * perMetre;
    return !(index > 0.0) ? 0 : (index >= cells - 1 ? cells - 1 : static_cast<int32_t>(index));
}

} // namespace

void UnitScreenGrid::Build(const std::vector<Place>& places)
{
    count_ = static_cast<int32_t>(places.size());
    found_.assign((places.size() + 63) / 64, 0);
    unplaced_.clear();
    lowX_ = lowY_ = std::numeric_limits<double>::infinity();
    highX_ = highY_ = -std::numeric_limits<double>::infinity();
    int32_t placed = 0;
    for (int32_t k = 0; k < count_; ++k) {
        const Place& p = places[static_cast<size_t>(k)];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            unplaced_.push_back(k);
            continue;
        }
        lowX_ = std::min<double>(lowX_, p.x), highX_ = std::max<double>(highX_, p.x);
        lowY_ = std::min<double>(lowY_, p.y), highY_ = std::max<double>(highY_, p.y);
        ++placed;
    }
    columns_ = rows_ = 0;
    // The runs' buffers are kept from one build to the next.
    for (Run* run : {&byColumn_, &byRow_})
        run->start.clear(), run->members.clear(), run->places.clear();
    if (placed == 0)
        return;
    const double width = highX_ - lowX_, height = highY_ - lowY_;
    perCell_ = std::sqrt(std::max(width, 1.0) * std::max(height, 1.0) / placed);
    perCell_ = std::max({perCell_, kLeastCellMetres, width / (kMostCells - 1), height / (kMostCells - 1)});
    perMetre_ = 1.0 / perCell_;
    originX_ = lowX_, originY_ = lowY_;
    columns_ = std::min(static_cast<int32_t>(width / perCell_) + 1, kMostCells);
    rows_ = std::min(static_cast<int32_t>(height / perCell_) + 1, kMostCells);

    std::vector<int32_t>& byColumn = cellByColumn_;
    std::vector<int32_t>& byRow = cellByRow_;
    byColumn.assign(places.size(), -1);
    byRow.assign(places.size(), -1);
    for (int32_t k = 0; k < count_; ++k) {
        const Place& p = places[static_cast<size_t>(k)];
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        const int32_t cx = CellX(p.x), cy = CellY(p.y);
        byColumn[static_cast<size_t>(k)] = cx * rows_ + cy;
        byRow[static_cast<size_t>(k)] = cy * columns_ + cx;
    }
    Bucket(byColumn, columns_ * rows_, places, byColumn_, next_);
    Bucket(byRow, columns_ * rows_, places, byRow_, next_);
}

int32_t UnitScreenGrid::CellX(double x) const
{
    return CellOf(x, originX_, perMetre_, columns_);
}

int32_t UnitScreenGrid::CellY(double y) const
{
    return CellOf(y, originY_, perMetre_, rows_);
}

void UnitScreenGrid::Mark(const Run& run, int32_t from, int32_t to, const Band& band) const
{
    // Without a branch: about two places in three a cell gives lie outside the band, in no order
    // a guess could follow, and setting no bit costs less than a missed guess.
    for (int32_t i = from; i < to; ++i) {
        const Place& p = run.places[static_cast<size_t>(i)];
        const bool inside = !(std::fabs((p.x - band.x) * band.dy - (p.y - band.y) * band.dx) > band.limit);
        const int32_t k = run.members[static_cast<size_t>(i)];
        found_[static_cast<size_t>(k >> 6)] |= static_cast<uint64_t>(inside) << (k & 63);
    }
}

void UnitScreenGrid::Near(float x1, float y1, float x2, float y2, float across, float margin,
                          std::vector<int32_t>& out) const
{
    if (count_ == 0)
        return;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
        !std::isfinite(across) || !std::isfinite(margin)) {
        for (int32_t k = 0; k < count_; ++k)
            out.push_back(k);
        return;
    }
    const double ax = x1, ay = y1, bx = x2, by = y2;
    const double dx = bx - ax, dy = by - ay;
    // Room for the float rounding of the owner's tests, which grows with the coordinates, and for
    // the edges of cells.
    const double magnitude = std::max({std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by)}) +
                             std::fabs(across) + std::fabs(margin);
    const double slack = 0.05 + 1.0e-4 * magnitude;
    const double boxLowX = std::max(std::min(ax, bx) - margin - slack, lowX_);
    const double boxHighX = std::min(std::max(ax, bx) + margin + slack, highX_);
    const double boxLowY = std::max(std::min(ay, by) - margin - slack, lowY_);
    const double boxHighY = std::min(std::max(ay, by) + margin + slack, highY_);
    if (columns_ > 0 && boxLowX <= boxHighX && boxLowY <= boxHighY) {
        const double length = std::sqrt(dx * dx + dy * dy);
        const double reach = std::fabs(across) + slack;
        // Each place the cells give is kept only within the band: its distance from the line
        // times the length.
        const Band band{ax, ay, dx, dy,
                        length > 0.0 ? reach * length : std::numeric_limits<double>::infinity()};
        // Cell by cell along the axis the line crosses faster (a column's or a row's cells one
        // run), the cells of the other axis the band crosses in each; a line of no length keeps
        // the box.
        const auto walk = [&](const Run& run, int32_t cellsPerRun, double boxLowA, double boxHighA,
                              double boxLowB, double boxHighB, double originA, double a, double b, double da,
                              double db, const auto& cellA, const auto& cellB) {
            const double slope = length > 0.0 ? db / da : 0.0;
            const double half =
                length > 0.0 ? reach * length / std::fabs(da) : std::numeric_limits<double>::infinity();
            for (int32_t c = cellA(boxLowA), last = cellA(boxHighA); c <= last; ++c) {
                const auto base = static_cast<size_t>(c) * static_cast<size_t>(cellsPerRun);
                if (run.start[base] == run.start[base + static_cast<size_t>(cellsPerRun)])
                    continue;
                const double from = std::max(boxLowA, originA + c * perCell_ - slack);
                const double to = std::min(boxHighA, originA + (c + 1) * perCell_ + slack);
                const double ba = b + (from - a) * slope, bb = b + (to - a) * slope;
                const double low = std::max(boxLowB, std::min(ba, bb) - half);
                const double high = std::min(boxHighB, std::max(ba, bb) + half);
                if (low > high)
                    continue;
                Mark(run, run.start[base + static_cast<size_t>(cellB(low))],
                     run.start[base + static_cast<size_t>(cellB(high)) + 1], band);
            }
        };
        const auto cellX = [this](double x) { return CellX(x); };
        const auto cellY = [this](double y) { return CellY(y); };
        if (std::fabs(dx) >= std::fabs(dy))
            walk(byColumn_, rows_, boxLowX, boxHighX, boxLowY, boxHighY, originX_, ax, ay, dx, dy, cellX,
                 cellY);
        else
            walk(byRow_, columns_, boxLowY, boxHighY, boxLowX, boxHighX, originY_, ay, ax, dy, dx, cellY,
                 cellX);
    }
    for (const int32_t k : unplaced_)
        found_[static_cast<size_t>(k >> 6)] |= uint64_t{1} << (k & 63);
    for (size_t word = 0; word < found_.size(); ++word) {
        for (uint64_t bits = found_[word]; bits != 0; bits &= bits - 1)
            out.push_back(static_cast<int32_t>(word * 64 + static_cast<size_t>(std::countr_zero(bits))));
        found_[word] = 0;
    }
}

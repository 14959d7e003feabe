#pragma once
#include <cstdint>
#include <vector>

// The places of the units that screen sight lines, bucketed on a coarse grid, so that the few that
// may stand near a line are found without looking at every unit. Places are named by their order
// when built and found in that order, so that whatever is summed over them folds as it would over
// the list. Only right while the places it was built from stand: its owner builds it again when
// they may have moved or changed.
class UnitScreenGrid {
  public:
    struct Place {
        float x, y;
    };

    void Build(const std::vector<Place>& places);
    int32_t Count() const { return count_; }

    // Appends to out, in ascending order, every place that lies within `across` of the infinite
    // line through the two ends and within `margin` of the box around them (the two tests the
    // owner then makes, allowing for their float rounding); a few more may come, never fewer.
    void Near(float x1, float y1, float x2, float y2, float across, float margin,
              std::vector<int32_t>& out) const;

    // Cells' places as runs: start[c] to start[c + 1] are cell c's, in ascending order, with
    // their places beside them.
    struct Run {
        std::vector<int32_t> start, members;
        std::vector<Place> places;
    };

  private:
    // The line as the band test takes it.
    struct Band {
        double x, y, dx, dy, limit;
    };

    int32_t CellX(double x) const;
    int32_t CellY(double y) const;
    void Mark(const Run& run, int32_t from, int32_t to, const Band& band) const;

    int32_t count_ = 0;
    // Grid over the box of the finite places: columns by x, rows by y.
    int32_t columns_ = 0, rows_ = 0;
    double originX_ = 0.0, originY_ = 0.0, perCell_ = 1.0, perMetre_ = 1.0;
    double lowX_ = 0.0, highX_ = 0.0, lowY_ = 0.0, highY_ = 0.0;
    // The places of each cell in ascending order, cells taken column by column (each column's
    // cells one run) and row by row (each row's one run): a line walks whichever runs along it.
    Run byColumn_, byRow_;
    // Places that are not numbers are handed out with every answer, for the owner's tests to turn
    // away.
    std::vector<int32_t> unplaced_;
    // Each place's cell in either order and each cell's next free member, kept for the next build.
    std::vector<int32_t> cellByColumn_, cellByRow_, next_;
    // One bit a place, set while an answer is gathered so that it comes out in order.
    mutable std::vector<uint64_t> found_;
};

#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Route cost grids worked out before, each kept with everything its cells follow from: the fine
// types with the craters stamped, the map's size, the ground's wetness, whether hedges are cut,
// the burning cells and the mine boxes. A replanning unit builds a grid, searches it and frees
// it; where none of these changed, the next build copies the kept grid instead of working the
// whole map out again. Nothing is compared by a summary: every input is kept and compared whole.
class RouteCostMemo {
  public:
    // The inputs beside the fine types.
    struct Inputs {
        int32_t level = 0;
        bool hedgesCut = false;
        // Coarse cells that burn, as (x, y) pairs, in the order the build raises them.
        std::vector<int32_t> burning;
        // Lower corners of the mine boxes, as (i, j) pairs, in the order the build raises them.
        std::vector<int32_t> mines;
        bool operator==(const Inputs&) const = default;
    };

    static constexpr int kClasses = 5;

    // The memo of the calling thread.
    static RouteCostMemo& OfThisThread();

    // Takes the fine types just worked out for a map of w x h fine cells. When they differ from
    // the kept ones they are swapped in (types then holds the old ones) and every kept grid goes.
    // Answers the kept types, which are now the given ones.
    const std::vector<uint8_t>& NoteTypes(std::vector<uint8_t>& types, int32_t w, int32_t h);
    // The class's kept grid for the noted types and these inputs, or null.
    const std::vector<uint8_t>* Find(int32_t planningClass, const Inputs& inputs) const;
    // Keeps the class's grid as built from the noted types and these inputs.
    void Keep(int32_t planningClass, const Inputs& inputs, const uint8_t* grid, size_t cells);
    // Drops everything kept (for tests: the next build works the grid out).
    void Forget();
    // Builds answered from the memo.
    int64_t Hits() const { return hits_; }

  private:
    struct Slot {
        // The types generation the grid was built from; 0 for none.
        uint64_t generation = 0;
        Inputs inputs;
        std::vector<uint8_t> grid;
    };

    std::vector<uint8_t> types_;
    int32_t width_ = 0, height_ = 0;
    uint64_t generation_ = 0;
    Slot slots_[kClasses];
    mutable int64_t hits_ = 0;
};

#include "opponent/RouteCostMemo.h"

#include <algorithm>
#include <cstring>
#include <utility>

RouteCostMemo& RouteCostMemo::OfThisThread()
{
    thread_local RouteCostMemo memo;
    return memo;
}

const std::vector<uint8_t>& RouteCostMemo::NoteTypes(std::vector<uint8_t>& types, int32_t w, int32_t h)
{
    const bool same = generation_ != 0 && w == width_ && h == height_ && types.size() == types_.size() &&
                      std::memcmp(types.data(), types_.data(), types.size()) == 0;
    if (!same) {
        std::swap(types, types_);
        width_ = w;
        height_ = h;
        ++generation_;
    }
    return types_;
}

const std::vector<uint8_t>* RouteCostMemo::Find(int32_t planningClass, const Inputs& inputs) const
{
    if (planningClass < 0 || planningClass >= kClasses)
        return nullptr;
    const Slot& slot = slots_[planningClass];
    if (generation_ == 0 || slot.generation != generation_ || !(slot.inputs == inputs) ||
        slot.grid.size() != types_.size())
        return nullptr;
    ++hits_;
    return &slot.grid;
}

void RouteCostMemo::Keep(int32_t planningClass, const Inputs& inputs, const uint8_t* grid, size_t cells)
{
    if (planningClass < 0 || planningClass >= kClasses || generation_ == 0 || cells != types_.size())
        return;
    Slot& slot = slots_[planningClass];
    slot.generation = generation_;
    slot.inputs = inputs;
    slot.grid.assign(grid, grid + cells);
}

void RouteCostMemo::Forget()
{
    types_.clear();
    width_ = height_ = 0;
    generation_ = 0;
    for (Slot& slot : slots_) {
        slot.generation = 0;
        slot.grid.clear();
        slot.inputs = Inputs{};
    }
}

/*
 * Keeps RootObject pointers in one growable array and searches, reorders, removes and clones them.
 * Changes to the entries draw a new stamp through Changed. Walks that run a callback hold a
 * LockGuard, and SetCapacity asserts that no walk is under way, so callbacks must not add or
 * remove items. Growing and shrinking both go through Resize, which also sets the count at which
 * to shrink next. ObjectList builds on the same array, but its removals shift the later items down
 * and so keep the order.
 */
#include "framework/PointerList.h"

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "framework/FileStream.h"
#include "framework/Random.h"

uint64_t PointerList::NextStamp()
{
    // Each thread numbers its changes in a range of its own, so that no two lists share a
    // number and no thread waits on another.
    thread_local uint64_t base = 0;
    thread_local uint64_t next = 0;
    // A base is never 0 once taken, so 0 means this thread has no range yet. The first thread gets
    // 1 << 40 and its first stamp is that plus 1. Relaxed ordering is enough, because only the
    // uniqueness of the counter's value matters.
    if (base == 0) {
        static std::atomic<uint64_t> threads{0};
        base = (threads.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
    }
    return base + ++next;
}

void PointerList::Changed()
{
    stamp_ = NextStamp();
}

PointerList::PointerList() = default;

PointerList::~PointerList()
{
    if (!block_)
        return;
    // A list that does not own its items frees the array alone.
    if (ownsItems_)
        for (int i = 0; i < count_; ++i)
            delete block_[i];
    std::free(block_);
}

void PointerList::Initialize()
{
    SetCapacity(8);
}

void PointerList::SetCapacity(int capacity)
{
    assert(lockDepth_ == 0 && "a list must not be resized while an operation walks it");
    // With a null block realloc allocates afresh; otherwise the entries keep their positions. The
    // capacity must not be below count_, or entries would be cut off.
    auto* grown = static_cast<RootObject**>(std::realloc(block_, sizeof(RootObject*) * capacity));
    if (!grown)
        std::abort(); // out of memory: nothing sensible can go on
    for (int i = capacity_; i < capacity; ++i)
        grown[i] = nullptr;
    block_ = grown;
    capacity_ = capacity;
}

// Picks the capacity from the current count, with room to spare so that the next few changes need
// no new allocation. A full list of 8 goes to 16 and shrinks again at 4; one of 200 goes to 280
// and shrinks at 142. Below 8 the threshold is -1, which no count reaches, so the smallest array
// never shrinks.
void PointerList::Resize()
{
    int capacity;
    if (count_ < 8) {
        capacity = 8;
        shrinkThreshold_ = -1;
    } else if (count_ <= 128) {
        capacity = 2 * count_;
        shrinkThreshold_ = count_ / 2;
    } else {
        capacity = static_cast<int>(count_ * 1.4);
        shrinkThreshold_ = static_cast<int>(count_ * 0.7142857142857143);
    }
    SetCapacity(capacity);
}

// Deleting follows the argument here, not ownsItems_. An emptied list starts over with a fresh
// array of 8; one that was already empty keeps its array and only gets a new stamp.
void PointerList::RemoveAll(bool deleteItems)
{
    Changed();
    if (count_ <= 0)
        return;
    if (deleteItems)
        for (int i = 0; i < count_; ++i)
            delete block_[i];
    std::free(block_);
    block_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    shrinkThreshold_ = -1;
    shallowCopyOnce_ = 0;
    Initialize();
}

void PointerList::Append(RootObject* item)
{
    Changed();
    // Resize works from count_, so it runs before the new item is counted.
    if (count_ >= capacity_)
        Resize();
    block_[count_++] = item;
}

void PointerList::AppendAllFrom(PointerList& other)
{
    // Both lists then hold the same pointers; nothing is cloned. The other list must not be this
    // one: ForEach reads count_ at each step, so the walk would chase its own additions.
    other.ForEach([](RootObject* item, void* self) { static_cast<PointerList*>(self)->Append(item); }, this);
}

void PointerList::InsertAt(RootObject* item, int index)
{
    Changed();
    // An index outside the list is no error: the item goes to the end.
    if (index < 0 || index >= count_) {
        Append(item);
        return;
    }
    if (count_ >= capacity_)
        Resize();
    std::memmove(block_ + index + 1, block_ + index, sizeof(RootObject*) * (count_ - index));
    block_[index] = item;
    ++count_;
}

int PointerList::IndexOf(const RootObject* item) const
{
    for (int i = 0; i < count_; ++i)
        if (block_[i] == item)
            return i;
    return -1;
}

int PointerList::FindIndex(ListIndexedPredicate predicate, void* context) const
{
    LockGuard lock(*this);
    for (int i = 0; i < count_; ++i) {
        // Without a predicate, context is itself the item looked for, compared by address.
        if (predicate ? predicate(i, block_[i], context) : block_[i] == context)
            return i;
    }
    return -1;
}

RootObject* PointerList::FindFirst(ListPredicate predicate, void* context) const
{
    LockGuard lock(*this);
    for (int i = 0; i < count_; ++i)
        if (predicate(block_[i], context))
            return block_[i];
    return nullptr;
}

RootObject* PointerList::FindLast(ListPredicate predicate, void* context) const
{
    LockGuard lock(*this);
    for (int i = count_ - 1; i >= 0; --i)
        if (predicate(block_[i], context))
            return block_[i];
    return nullptr;
}

RootObject* PointerList::Neighbour(const RootObject* item, bool forward, bool wrap) const
{
    const int index = IndexOf(item);
    if (index < 0)
        return nullptr;
    const int next = forward ? index + 1 : index - 1;
    if (next >= 0 && next < count_)
        return block_[next];
    if (!wrap)
        return nullptr;
    // Stepping off one end comes in at the other: after index 2 of three items comes index 0. A
    // list of one item gives that item back.
    return block_[forward ? 0 : count_ - 1];
}

void PointerList::ForEach(ListCallback callback, void* context)
{
    LockGuard lock(*this);
    for (int i = 0; i < count_; ++i)
        callback(block_[i], context);
}

void PointerList::ForEachIndexed(ListIndexedCallback callback, void* context)
{
    LockGuard lock(*this);
    for (int i = 0; i < count_; ++i)
        callback(i, block_[i], context);
}

// The index must lie within the list, as it is not checked. With deleteOld the old item is gone
// before the new one is stored, so the two must differ.
void PointerList::SetAt(int index, RootObject* item, bool deleteOld)
{
    Changed();
    if (deleteOld)
        delete block_[index];
    block_[index] = item;
}

void PointerList::Swap(int i, int j)
{
    Changed();
    if (i != j)
        std::swap(block_[i], block_[j]);
}

void PointerList::ShrinkIfNeeded()
{
    if (count_ <= shrinkThreshold_)
        Resize();
}

// Fills the gap with the last item instead of shifting, so the order changes: taking B from A, B,
// C, D leaves A, D, C. Only the first entry equal to item goes, and an absent item leaves even the
// stamp alone.
void PointerList::Remove(RootObject* item, bool deleteIt)
{
    const int index = IndexOf(item);
    if (index < 0)
        return;
    Changed();
    --count_;
    if (deleteIt)
        delete block_[index];
    block_[index] = block_[count_];
    block_[count_] = nullptr;
    ShrinkIfNeeded();
}

void PointerList::RemoveIf(ListPredicate predicate, void* context, bool deleteItems)
{
    // Matches are collected under the lock and removed after it, since Remove may resize the
    // array. They are kept as pointers because Remove moves the last item, which would make stored
    // indexes wrong.
    std::vector<RootObject*> matches;
    {
        LockGuard lock(*this);
        for (int i = 0; i < count_; ++i)
            if (predicate(block_[i], context))
                matches.push_back(block_[i]);
    }
    for (auto it = matches.rbegin(); it != matches.rend(); ++it)
        Remove(*it, deleteItems);
}

// The caller must have checked the index. The array is not shrunk here; RemoveAt does both.
void PointerList::RemoveAtIndexKeepOrder(int index, bool deleteIt)
{
    Changed();
    if (deleteIt)
        delete block_[index];
    std::memmove(block_ + index, block_ + index + 1, sizeof(RootObject*) * (count_ - index - 1));
    --count_;
    block_[count_] = nullptr;
}

void PointerList::RemoveAt(int index, bool deleteIt)
{
    if (index < 0 || index >= count_)
        return;
    RemoveAtIndexKeepOrder(index, deleteIt);
    ShrinkIfNeeded();
}

RootObject* PointerList::PopFirst()
{
    if (count_ == 0)
        return nullptr;
    // The item passes to the caller undeleted, and the others each move down one place.
    RootObject* first = block_[0];
    RemoveAt(0, false);
    return first;
}

void PointerList::InsertionSort(ListComparator comparator, void* context)
{
    Changed();
    LockGuard lock(*this);
    for (int i = 1; i < count_; ++i) {
        RootObject* item = block_[i];
        int j = i;
        // Only a result above 0 moves an item, so equal items keep their relative order in this
        // pass.
        while (j > 0 && comparator(block_[j - 1], item, context) > 0) {
            block_[j] = block_[j - 1];
            --j;
        }
        block_[j] = item;
    }
}

// Quicksort splits the list until each range holds at most 12 items, then one insertion sort over
// the whole list finishes the work, with every item already near its place. Equal items may change
// their order in the swaps.
void PointerList::Sort(ListComparator comparator, void* context)
{
    Changed();
    if (count_ > 1) {
        LockGuard lock(*this);
        RootObject** a = block_;
        auto compareSwap = [&](int x, int y) {
            if (comparator(a[x], a[y], context) > 0)
                std::swap(a[x], a[y]);
        };
        // The larger side is always pushed, so the stack never holds more than log2(count) ranges.
        struct Range {
            int first, last;
        } stack[64];
        int depth = 0;
        int first = 0;
        int last = count_ - 1;
        for (;;) {
            if (last - first >= 12) {
                const int mid = first + (last - first) / 2;
                // These three swaps order the first, middle and last items, so the middle one is
                // the median and serves as pivot. The outer two are already on their proper sides,
                // which is why the scans start inside them.
                compareSwap(first, mid);
                compareSwap(first, last);
                compareSwap(mid, last);
                std::swap(a[mid], a[last - 1]);
                RootObject* pivot = a[last - 1];
                int i = first + 1;
                int j = last - 2;
                for (;;) {
                    // The index tests keep both scans inside the range even when the comparator
                    // finds nothing to stop at.
                    while (i < last - 1 && comparator(a[i], pivot, context) < 0)
                        ++i;
                    while (j > i && comparator(a[j], pivot, context) > 0)
                        --j;
                    if (j <= i)
                        break;
                    std::swap(a[i], a[j]);
                    ++i;
                    --j;
                }
                // The pivot lands in its final place, so neither remaining range includes it.
                std::swap(a[i], a[last - 1]);
                if ((i - 1) - first > last - (i + 1)) {
                    stack[depth++] = {first, i - 1};
                    first = i + 1;
                } else {
                    stack[depth++] = {i + 1, last};
                    last = i - 1;
                }
                continue;
            }
            if (depth == 0)
                break;
            --depth;
            first = stack[depth].first;
            last = stack[depth].last;
        }
    }
    InsertionSort(comparator, context);
}

void PointerList::Shuffle()
{
    Changed();
    for (int i = count_ - 1; i >= 0; --i) {
        // The partner comes from the full count, so an item that has already moved can move again.
        const int j = RandomInt(count_);
        if (j != i)
            std::swap(block_[i], block_[j]);
    }
}

// Sets the target's count before it has an array to match, so CopyTo must follow before the target
// is used or destroyed.
void PointerList::CopyFieldsTo(PointerList& target) const
{
    target.Changed();
    target.count_ = count_;
    target.shrinkThreshold_ = shrinkThreshold_;
    target.ownsItems_ = ownsItems_;
    target.shallowCopyOnce_ = shallowCopyOnce_;
}

RootObject* PointerList::Clone() const
{
    auto* copy = new PointerList;
    CopyFieldsTo(*copy);
    CopyTo(copy);
    return copy;
}

void PointerList::CopyTo(RootObject* copy) const
{
    auto* target = static_cast<PointerList*>(copy);
    target->Changed();
    // Frees the target's array but not the items it pointed to.
    std::free(target->block_);
    target->block_ = nullptr;
    target->capacity_ = 0;
    target->SetCapacity(capacity_ > 0 ? capacity_ : 8);
    target->count_ = count_;
    std::memcpy(target->block_, block_, sizeof(RootObject*) * count_);
    // The flag is used up by the copy, so it has to be cleared in the source although the method
    // is const.
    auto& self = const_cast<PointerList&>(*this);
    if (shallowCopyOnce_) {
        // The share happens once: the copy that shares the items does not pass the flag on, or a
        // copy of it would share the same items again, one more list owning them.
        self.shallowCopyOnce_ = 0;
        target->shallowCopyOnce_ = 0;
        return;
    }
    // The copied pointers still belong to the source; each is replaced by a clone, and null
    // entries stay null.
    for (int i = 0; i < count_; ++i)
        target->block_[i] = block_[i] ? block_[i]->Clone() : nullptr;
}

void PointerList::Write(FileStream& stream)
{
    stream.WriteUInt8(ownsItems_ ? 1 : 0);
    stream.WriteUInt32(static_cast<uint32_t>(count_));
    LockGuard lock(*this);
    for (int i = 0; i < count_; ++i)
        if (block_[i])
            block_[i]->Write(stream);
}

void PointerList::Read(FileStream& stream)
{
    // Any non-zero byte counts as owning and is stored as 1.
    ownsItems_ = stream.ReadUInt8() != 0 ? 1 : 0;
}

// Creates an ObjectList, so that the copy also keeps its order on removal.
RootObject* ObjectList::Clone() const
{
    auto* copy = new ObjectList;
    CopyFieldsTo(*copy);
    CopyTo(copy);
    return copy;
}

void ObjectList::Remove(RootObject* item, bool deleteIt)
{
    const int index = IndexOf(item);
    if (index >= 0)
        RemoveAt(index, deleteIt);
}

void ObjectList::RemoveIf(ListPredicate predicate, void* context, bool deleteItems)
{
    std::vector<int> marked;
    {
        LockGuard lock(*this);
        for (int i = 0; i < Count(); ++i)
            if (predicate(Items()[i], context))
                marked.push_back(i);
    }
    // Going from the highest index down keeps the rest valid: with 1 and 3 marked, removing 1
    // first would move the other item to 2.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
        RemoveAt(*it, deleteItems);
}

void ObjectList::RemoveIfIndexed(ListIndexedPredicate predicate, void* context, bool deleteItems)
{
    // Nothing is removed during the walk, so the predicate sees each item's index in the untouched
    // list.
    std::vector<int> marked;
    {
        LockGuard lock(*this);
        for (int i = 0; i < Count(); ++i)
            if (predicate(i, Items()[i], context))
                marked.push_back(i);
    }
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
        RemoveAt(*it, deleteItems);
}

#pragma once
#include <cstdint>

#include "framework/RootObject.h"

// Callbacks take the item and a caller's context, so that loops over a list need no allocation.
using ListCallback = void (*)(RootObject* item, void* context);
using ListIndexedCallback = void (*)(int index, RootObject* item, void* context);
using ListPredicate = bool (*)(RootObject* item, void* context);
using ListIndexedPredicate = bool (*)(int index, RootObject* item, void* context);
using ListComparator = int (*)(RootObject* a, RootObject* b, void* context);

// The one growable container: an array of object pointers. Capacity 8 at first, doubled up to
// 128, then grown by 1.4; it shrinks with hysteresis when removals bring the count down to the
// point at which it last grew. An owning list deletes its items with itself.
class PointerList : public RootObject {
  public:
    PointerList();
    ~PointerList() override;
    PointerList(const PointerList&) = delete;
    PointerList& operator=(const PointerList&) = delete;

    // Allocates the first block (8 slots). Every creator calls it.
    void Initialize();
    void InitializeStorage() { Initialize(); }

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    int ShrinkThreshold() const { return shrinkThreshold_; }
    bool OwnsItems() const { return ownsItems_ != 0; }

    // Empties the list (deleting the items when asked) and starts again with 8 slots.
    void RemoveAll(bool deleteItems);
    void DisownItems() { ownsItems_ = 0; }
    // Makes the next CopyTo share the items instead of cloning them.
    void SetShallowCopyOnce() { shallowCopyOnce_ = 1; }

    void Append(RootObject* item);
    void AddToEnd(RootObject* item) { InsertAt(item, -1); }
    void AppendAllFrom(PointerList& other);
    // Any index outside 0..count-1 appends.
    void InsertAt(RootObject* item, int index);

    // Null outside 0..count-1. Inline: the sight and placement searches call it in their inner loops.
    RootObject* GetAt(int index) const { return index < 0 || index >= count_ ? nullptr : block_[index]; }
    // A number that changes whenever the items or their order may have changed, never the same
    // for two lists or two states of one list in the program's run: what was worked out from the
    // items holds while it stays.
    uint64_t Stamp() const { return stamp_; }
    int IndexOf(const RootObject* item) const;
    bool Contains(const RootObject* item) const { return IndexOf(item) >= 0; }
    // First index whose item the predicate accepts; with no predicate, the first index holding context.
    int FindIndex(ListIndexedPredicate predicate, void* context) const;
    RootObject* FindFirst(ListPredicate predicate, void* context) const;
    RootObject* FindLast(ListPredicate predicate, void* context) const;
    // The item after (forward) or before the given one; null past the ends unless wrap.
    RootObject* Neighbour(const RootObject* item, bool forward, bool wrap) const;

    virtual void ForEach(ListCallback callback, void* context);
    void ForEachIndexed(ListIndexedCallback callback, void* context);

    // Indices must be valid.
    void SetAt(int index, RootObject* item, bool deleteOld);
    void Swap(int i, int j);

    // Removes the first occurrence; the last item fills the hole (order not kept).
    virtual void Remove(RootObject* item, bool deleteIt);
    // Removes every item the predicate accepts, asking about all of them first.
    virtual void RemoveIf(ListPredicate predicate, void* context, bool deleteItems);
    // Removes the item at index, keeping the order of the rest.
    void RemoveAt(int index, bool deleteIt);
    RootObject* PopFirst();

    // Quicksort with a final insertion pass; the order of equal items follows from the algorithm.
    void Sort(ListComparator comparator, void* context);
    void InsertionSort(ListComparator comparator, void* context);
    // One RandomInt(count) draw for every index from the last down to the first.
    void Shuffle();

    RootObject* Clone() const override;
    void CopyTo(RootObject* copy) const override;
    // The owns-items flag, the count, then every item's own bytes.
    void Write(FileStream& stream) override;
    // Reads the owns-items flag only; a list that knows its items' class reads the rest.
    void Read(FileStream& stream) override;

  protected:
    // Copies the plain fields that Clone carries over to a new list.
    void CopyFieldsTo(PointerList& target) const;
    void RemoveAtIndexKeepOrder(int index, bool deleteIt);
    void ShrinkIfNeeded();
    RootObject* const* Items() const { return block_; }

    // Keeps the lock depth: a resize must never happen while an enclosing operation walks the items.
    struct LockGuard {
        explicit LockGuard(const PointerList& list) : list_(list) { ++list_.lockDepth_; }
        ~LockGuard() { --list_.lockDepth_; }
        const PointerList& list_;
    };

  private:
    // Marks the items changed.
    void Changed();
    void Resize();
    void SetCapacity(int capacity);

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t shrinkThreshold_ = -1;
    mutable int32_t lockDepth_ = 0;
    uint8_t ownsItems_ = 1;
    RootObject** block_ = nullptr;
    uint8_t shallowCopyOnce_ = 0;
    uint64_t stamp_ = NextStamp();

    static uint64_t NextStamp();
};

// A PointerList whose removals keep the order of the remaining items.
class ObjectList : public PointerList {
  public:
    ObjectList() = default;

    RootObject* Clone() const override;
    void Remove(RootObject* item, bool deleteIt) override;
    void RemoveIf(ListPredicate predicate, void* context, bool deleteItems) override;
    virtual void RemoveIfIndexed(ListIndexedPredicate predicate, void* context, bool deleteItems);
};

/*
 * Exercises PointerList and its order-keeping variant ObjectList: growth and shrinking, removal,
 * lookup, ownership, streaming, cloning, shuffling, sorting and change stamps. Small helpers wrap
 * integer keys in heap items, so a list's content can be compared as a plain vector of ints, while
 * a shared death counter shows which items were deleted. Lists are given Initialize() before their
 * first use. Where a list must not free its items, DisownItems() is called and a vector of
 * unique_ptr, declared before the list, keeps them alive. The shuffle and sort tests replay the
 * same steps by hand and compare exact positions, so a different but equally valid order fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "support/TempDir.h"

namespace {

// An item that counts its deaths and writes one recognisable byte.
struct Item : RootObject {
    // The counter is borrowed and must outlive the item; with null the item dies uncounted.
    explicit Item(int k = 0, int* deaths = nullptr) : key(k), deaths(deaths) {}
    ~Item() override
    {
        if (deaths)
            ++*deaths;
    }
    // The copy shares the counter, so deaths of originals and clones add up in one number.
    RootObject* Clone() const override { return new Item(key, deaths); }
    // Only the low eight bits reach the stream, so keys meant to be recognised in a file must fit
    // in 0 to 255.
    void Write(FileStream& s) override { s.WriteUInt8(static_cast<uint8_t>(key)); }
    int key;
    int* deaths;
};

// The cast is unchecked: the pointer must be a non-null Item. Lists that hold null entries can't
// be passed to Keys(), which calls this for each position.
int Key(RootObject* item)
{
    return static_cast<Item*>(item)->key;
}

template <typename List> std::vector<int> Keys(const List& list)
{
    std::vector<int> keys;
    for (int i = 0; i < list.Count(); ++i)
        keys.push_back(Key(list.GetAt(i)));
    return keys;
}

// Appends new items to the list while the owner vector keeps the only right to delete them. One
// owner can serve several lists: when the vector grows, only the unique_ptrs move, and the
// pointers already in a list stay valid.
template <typename List>
void Fill(List& list, std::vector<std::unique_ptr<Item>>& owner, std::vector<int> keys)
{
    // Must come before the list is destroyed, or both the list and the owner would delete the same
    // items.
    list.DisownItems();
    for (int k : keys) {
        owner.push_back(std::make_unique<Item>(k));
        list.Append(owner.back().get());
    }
}

// Negative puts a first, zero means equal. The subtraction relies on small keys; values near the
// ends of the int range would overflow.
int CompareKeys(RootObject* a, RootObject* b, void*)
{
    return Key(a) - Key(b);
}

// The sorting algorithm written out again, step by step, over a plain array.
void ReferenceSort(std::vector<RootObject*>& a)
{
    auto cmp = [](RootObject* x, RootObject* y) { return CompareKeys(x, y, nullptr); };
    const int count = static_cast<int>(a.size());
    if (count > 1) {
        // Holds the ranges still to be partitioned, as inclusive first and last indices.
        std::vector<std::pair<int, int>> stack;
        int first = 0, last = count - 1;
        while (true) {
            // Ranges of 12 items or fewer are left unsorted here and finished by the insertion
            // pass below.
            if (last - first + 1 >= 13) {
                int mid = first + (last - first) / 2;
                // Three compare-and-swap steps leave first <= mid <= last, so the median of the
                // three sits in the middle.
                if (cmp(a[first], a[mid]) > 0)
                    std::swap(a[first], a[mid]);
                if (cmp(a[first], a[last]) > 0)
                    std::swap(a[first], a[last]);
                if (cmp(a[mid], a[last]) > 0)
                    std::swap(a[mid], a[last]);
                // The median is parked just before the end. The item at last is already no smaller
                // and the one at first no larger, which is why the scans start at first + 1 and
                // last - 2.
                std::swap(a[mid], a[last - 1]);
                RootObject* pivot = a[last - 1];
                int i = first + 1, j = last - 2;
                while (true) {
                    // Both scans stop at items equal to the pivot, so equal items get exchanged
                    // too. That changes which of two equal keys ends up first, and the comparison
                    // with the list depends on it.
                    while (i < last - 1 && cmp(a[i], pivot) < 0)
                        i++;
                    while (j > i && cmp(a[j], pivot) > 0)
                        j--;
                    if (j <= i)
                        break;
                    std::swap(a[i], a[j]);
                    i++;
                    j--;
                }
                // Puts the pivot in its final place at i; neither remaining part includes it.
                std::swap(a[i], a[last - 1]);
                // Both values are one less than the real item counts, so comparing them still
                // tells which side is longer.
                int leftLength = (i - 1) - first, rightLength = last - (i + 1);
                // The longer side waits on the stack and the shorter is handled next, which keeps
                // the stack shallow. On a tie the right side waits: for 0 to 12 with the pivot at
                // 6, both values are 5, so {7, 12} is pushed and 0 to 5 comes next.
                if (leftLength > rightLength) {
                    stack.push_back({first, i - 1});
                    first = i + 1;
                } else {
                    stack.push_back({i + 1, last});
                    last = i - 1;
                }
            } else {
                // A short range needs no work here, so the next waiting range is taken; an empty
                // stack ends the partitioning.
                if (stack.empty())
                    break;
                first = stack.back().first;
                last = stack.back().second;
                stack.pop_back();
            }
        }
    }
    // One insertion pass over the whole array finishes the short ranges. Pivots already separate
    // them, so an item moves at most 11 places. The strict comparison never moves an item past an
    // equal one, so ties keep the order partitioning gave them.
    for (int k = 1; k < count; k++) {
        RootObject* item = a[k];
        int m = k - 1;
        while (m >= 0 && cmp(a[m], item) > 0) {
            a[m + 1] = a[m];
            m--;
        }
        a[m + 1] = item;
    }
}

} // namespace

TEST(PointerList, GrowthFollowsTheCapacitySteps)
{
    PointerList list;
    list.Initialize();
    EXPECT_EQ(list.Capacity(), 8);
    std::vector<std::pair<int, int>> seen; // (count after append, capacity)
    for (int i = 1; i <= 257; ++i) {
        list.Append(nullptr);
        // Samples the capacity just after the append that goes past 8, 128 and 256 items, where
        // the list has to grow.
        if (i == 9 || i == 129 || i == 257)
            seen.push_back({i, list.Capacity()});
    }
    // 8 doubles to 16 and 128 to 256, but from 256 the step is smaller: 358 is about 1.4 times as
    // much.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{9, 16}, {129, 256}, {257, 358}}));
}

TEST(PointerList, ShrinksWithHysteresis)
{
    PointerList list;
    list.Initialize();
    for (int i = 0; i < 17; ++i)
        list.Append(nullptr);
    // 17 items: grown at 16 to capacity 32, threshold 8.
    ASSERT_EQ(list.Capacity(), 32);
    // Stops at 9, one above the threshold, where the capacity must not have changed yet.
    while (list.Count() > 9)
        list.RemoveAt(0, false);
    EXPECT_EQ(list.Capacity(), 32);
    // Reaching the threshold of 8 is enough to shrink. The list then has 16 places for 8 items, so
    // it takes either growth past 16 or a fall to 4 to resize again, and adding and removing
    // around one size doesn't resize it repeatedly.
    list.RemoveAt(0, false);
    EXPECT_EQ(list.Count(), 8);
    EXPECT_EQ(list.Capacity(), 16);
    EXPECT_EQ(list.ShrinkThreshold(), 4);
}

TEST(PointerList, RemoveOrderForBothKinds)
{
    std::vector<std::unique_ptr<Item>> owner;
    PointerList plain;
    plain.Initialize();
    Fill(plain, owner, {1, 2, 3, 4});
    // PointerList fills the gap with its last item, so 4 takes the place of 1. ObjectList, below,
    // closes the gap and keeps the order. Passing false leaves the item to its owner.
    plain.Remove(plain.GetAt(0), false);
    EXPECT_EQ(Keys(plain), (std::vector<int>{4, 2, 3}));

    ObjectList ordered;
    ordered.Initialize();
    Fill(ordered, owner, {1, 2, 3, 4});
    ordered.Remove(ordered.GetAt(0), false);
    EXPECT_EQ(Keys(ordered), (std::vector<int>{2, 3, 4}));

    // Removing an item that isn't in the list changes nothing.
    Item absent(9);
    ordered.Remove(&absent, false);
    EXPECT_EQ(Keys(ordered), (std::vector<int>{2, 3, 4}));
}

TEST(PointerList, RemoveIfDeletesEachMatchOnce)
{
    auto isOdd = [](RootObject* item, void*) { return Key(item) % 2 == 1; };
    int deaths = 0;
    PointerList plain;
    plain.Initialize();
    ObjectList ordered;
    ordered.Initialize();
    for (int k : {1, 2, 3}) {
        plain.Append(new Item(k, &deaths));
        ordered.Append(new Item(k, &deaths));
    }
    // Taking out 1 can bring 3 into its place, and 3 must still be examined. Two odd items leave
    // each list, which makes four deaths; a double delete or a missed item would change that
    // number.
    plain.RemoveIf(isOdd, nullptr, true);
    ordered.RemoveIf(isOdd, nullptr, true);
    EXPECT_EQ(Keys(plain), std::vector<int>{2});
    EXPECT_EQ(Keys(ordered), std::vector<int>{2});
    EXPECT_EQ(deaths, 4);

    ordered.Append(new Item(5, &deaths));
    // The list holds 2 and 5, and only 2 is at index 0. If 5 were tested again after moving down
    // to index 0, it would go as well.
    ordered.RemoveIfIndexed([](int index, RootObject*, void*) { return index == 0; }, nullptr, true);
    EXPECT_EQ(Keys(ordered), std::vector<int>{5});
    EXPECT_EQ(deaths, 5);
}

TEST(PointerList, LookupsAndNeighbours)
{
    std::vector<std::unique_ptr<Item>> owner;
    ObjectList list;
    list.Initialize();
    Fill(list, owner, {10, 20, 30});
    RootObject* first = list.GetAt(0);
    RootObject* last = list.GetAt(2);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(3), nullptr);
    // The second argument chooses the direction, true being forward, and the third lets the step
    // wrap round the end. Without wrapping, the last item has no next one.
    EXPECT_EQ(list.Neighbour(last, true, true), first);
    EXPECT_EQ(list.Neighbour(last, true, false), nullptr);
    EXPECT_EQ(list.Neighbour(first, false, true), last);
    // An item outside the list has no neighbour, even with wrapping allowed.
    Item absent;
    EXPECT_EQ(list.Neighbour(&absent, true, true), nullptr);
    EXPECT_EQ(list.FindIndex(nullptr, last), 2);
    auto over15 = [](RootObject* item, void*) { return Key(item) > 15; };
    EXPECT_EQ(Key(list.FindFirst(over15, nullptr)), 20);
    EXPECT_EQ(Key(list.FindLast(over15, nullptr)), 30);

    // An index equal to Count() adds at the end, and the same item may stand in the list twice.
    list.InsertAt(owner[0].get(), list.Count());
    list.InsertAt(owner[2].get(), 0);
    EXPECT_EQ(Keys(list), (std::vector<int>{30, 10, 20, 30, 10}));
    // The item is handed back rather than deleted, so the owner's pointer stays valid.
    EXPECT_EQ(list.PopFirst(), owner[2].get());
    list.Swap(0, 3);
    EXPECT_EQ(Keys(list), (std::vector<int>{10, 20, 30, 10}));
}

TEST(PointerList, RemoveAllKeepsTheOwnershipFlag)
{
    int deaths = 0;
    PointerList list;
    list.Initialize();
    list.DisownItems();
    // These live on the stack, so the list must never delete them. They also go before the list
    // does, which is harmless because it has been emptied by then.
    Item a(1, &deaths), b(2, &deaths);
    list.Append(&a);
    list.Append(&b);
    list.RemoveAll(false);
    EXPECT_EQ(list.Count(), 0);
    // Two items never filled the starting 8 places, so this is both the old and the initial
    // capacity.
    EXPECT_EQ(list.Capacity(), 8);
    EXPECT_FALSE(list.OwnsItems());
    EXPECT_EQ(deaths, 0);
}

TEST(PointerList, WriteOfAnOwningList)
{
    TempDir dir;
    const std::string path = dir.File("list.bin");
    {
        ObjectList list;
        list.Initialize();
        list.Append(new Item(0xAA));
        list.Append(new Item(0xBB));
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, 0));
        list.Write(out);
        ASSERT_TRUE(out.Close());
    }
    // One byte 0x01 says that the list owns its items, then come the count 2 in four bytes,
    // highest first, and the byte written by each item.
    EXPECT_EQ(ReadWholeFile(path), (std::vector<unsigned char>{0x01, 0x00, 0x00, 0x00, 0x02, 0xAA, 0xBB}));

    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    PointerList read;
    read.Initialize();
    // Turned off beforehand, so that OwnsItems() can only become true through the flag in the
    // file.
    read.DisownItems();
    read.Read(in);
    EXPECT_TRUE(read.OwnsItems());
    // Read() takes the flag byte and nothing more: the next four bytes are still there and give
    // the count.
    EXPECT_EQ(in.ReadUInt32(), 2u);
}

TEST(PointerList, CloneCopiesItemsUnlessShallow)
{
    int deaths = 0;
    ObjectList list;
    list.Initialize();
    list.Append(new Item(1, &deaths));
    list.Append(nullptr);
    list.Append(new Item(3, &deaths));

    // A deep clone calls Clone() on the items and keeps null entries in place as null.
    auto* deep = static_cast<ObjectList*>(list.Clone());
    ASSERT_EQ(deep->Count(), 3);
    EXPECT_NE(deep->GetAt(0), list.GetAt(0));
    EXPECT_EQ(Key(deep->GetAt(0)), 1);
    EXPECT_EQ(deep->GetAt(1), nullptr);
    delete deep;
    // Only the two copies have died; the originals still belong to the first list.
    EXPECT_EQ(deaths, 2);

    list.SetShallowCopyOnce();
    auto* shallow = static_cast<ObjectList*>(list.Clone());
    EXPECT_EQ(shallow->GetAt(2), list.GetAt(2));
    // After a shallow copy both lists point to the same items. Without this, deleting the copy
    // would free items that the first list still owns.
    shallow->DisownItems();
    delete shallow;
    auto* again = static_cast<ObjectList*>(list.Clone());
    EXPECT_NE(again->GetAt(2), list.GetAt(2)); // the shallow copy happened once
    delete again;
}

TEST(PointerList, ShuffleDrawsOncePerItem)
{
    std::vector<std::unique_ptr<Item>> owner;
    PointerList one;
    one.Initialize();
    Fill(one, owner, {7});
    SeedRandom(3);
    RandomStream expected(3);
    // Even a list of one item draws once, with a bound of 1, so the generator's state moves on
    // although the order can't change.
    expected.Int(1);
    one.Shuffle();
    EXPECT_EQ(gRandom.State(), expected.State());
    EXPECT_EQ(Keys(one), std::vector<int>{7});

    PointerList many;
    many.Initialize();
    Fill(many, owner, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    SeedRandom(11);
    many.Shuffle();
    // The same exchanges, made by hand.
    std::vector<int> keys{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    RandomStream replay(11);
    // The exchange partner is drawn from the whole list, not from the part still to be visited,
    // and position 0 gets a draw too. Another bound or loop end would consume different numbers
    // and give another order.
    for (int i = 9; i >= 0; --i)
        std::swap(keys[i], keys[replay.Int(10)]);
    EXPECT_EQ(Keys(many), keys);
}

TEST(PointerList, SortMatchesTheAlgorithmExactly)
{
    RandomStream random(2024);
    // Runs from the empty list through sizes below 13, which need only the insertion pass, to
    // sizes that are partitioned several times.
    for (int size = 0; size <= 300; ++size) {
        std::vector<std::unique_ptr<Item>> owner;
        PointerList list;
        list.Initialize();
        list.DisownItems();
        std::vector<RootObject*> reference;
        const int spread = 1 + random.Int(size / 4 + 2); // small spreads give many equal keys
        for (int i = 0; i < size; ++i) {
            owner.push_back(std::make_unique<Item>(random.Int(spread)));
            list.Append(owner.back().get());
            reference.push_back(owner.back().get());
        }
        list.Sort(CompareKeys, nullptr);
        ReferenceSort(reference);
        for (int i = 0; i < size; ++i) {
            // Compares pointers, not keys, so equal keys in a different order fail too.
            ASSERT_EQ(list.GetAt(i), reference[i]) << "size " << size << " index " << i;
            if (i > 0) {
                ASSERT_LE(Key(list.GetAt(i - 1)), Key(list.GetAt(i)));
            }
        }
    }
}

TEST(PointerList, EveryChangeOfTheItemsGivesANewStamp)
{
    // What is worked out from a list's items is kept while its stamp stands: each way of
    // changing the items or their order must give a stamp no list has had.
    struct Change {
        const char* what;
        // A plain function pointer, so the lambdas in the table can't capture anything; byKey is
        // static for that reason.
        void (*apply)(PointerList& list, std::vector<std::unique_ptr<Item>>& spare);
    };
    // Sorts in descending order, while the lists start ascending, so sorting really moves items.
    static const auto byKey = [](RootObject* a, RootObject* b, void*) { return Key(b) - Key(a); };
    const Change changes[] = {
        {"Append", [](PointerList& l, auto& s) { l.Append(s.back().release()); }},
        {"AddToEnd", [](PointerList& l, auto& s) { l.AddToEnd(s.back().release()); }},
        {"InsertAt", [](PointerList& l, auto& s) { l.InsertAt(s.back().release(), 2); }},
        {"SetAt", [](PointerList& l, auto& s) { l.SetAt(1, s.back().release(), true); }},
        {"Swap", [](PointerList& l, auto&) { l.Swap(0, 3); }},
        {"Remove", [](PointerList& l, auto&) { l.Remove(l.GetAt(2), true); }},
        {"RemoveIf",
         [](PointerList& l, auto&) {
             l.RemoveIf([](RootObject* i, void*) { return Key(i) == 3; }, nullptr, true);
         }},
        {"RemoveAt", [](PointerList& l, auto&) { l.RemoveAt(1, true); }},
        {"PopFirst", [](PointerList& l, auto&) { delete l.PopFirst(); }},
        {"Sort", [](PointerList& l, auto&) { l.Sort(byKey, nullptr); }},
        {"InsertionSort", [](PointerList& l, auto&) { l.InsertionSort(byKey, nullptr); }},
        {"Shuffle", [](PointerList& l, auto&) { l.Shuffle(); }},
        {"RemoveAll", [](PointerList& l, auto&) { l.RemoveAll(true); }},
        {"AppendAllFrom",
         [](PointerList& l, auto& s) {
             PointerList other;
             other.Initialize();
             // The item passes to the target list, so the temporary list must not delete it when
             // it goes out of scope.
             other.DisownItems();
             other.Append(s.back().release());
             l.AppendAllFrom(other);
         }},
    };
    std::vector<uint64_t> seen;
    for (const Change& change : changes) {
        for (const bool ordered : {false, true}) {
            std::unique_ptr<PointerList> list(ordered ? new ObjectList : new PointerList);
            list->Initialize();
            // Keys 0 to 5 make the indices and the key 3 used in the table valid.
            for (int k = 0; k < 6; ++k)
                list->Append(new Item(k));
            std::vector<std::unique_ptr<Item>> spare;
            // A change that needs a new item releases this one into the list; otherwise the vector
            // frees it.
            spare.push_back(std::make_unique<Item>(9));
            const uint64_t before = list->Stamp();
            // Asking about the list leaves the stamp.
            EXPECT_GE(list->IndexOf(list->GetAt(4)), 0);
            EXPECT_EQ(list->Stamp(), before) << change.what;
            change.apply(*list, spare);
            EXPECT_NE(list->Stamp(), before) << change.what << (ordered ? " (ordered)" : "");
            seen.push_back(before);
            seen.push_back(list->Stamp());
            // A clone must get a stamp of its own, although its items have the same keys as the
            // original's.
            std::unique_ptr<RootObject> copy(list->Clone());
            seen.push_back(static_cast<PointerList*>(copy.get())->Stamp());
        }
    }
    // Sorting brings equal stamps together, so one look at adjacent pairs finds a repeat across
    // all lists, changes and clones.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a stamp given twice";
}

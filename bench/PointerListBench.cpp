/*
 * Times sorting a PointerList of randomly keyed items by a comparison function. Each measured pass
 * fills a new list in the vector's unsorted order, so the appends count in the time along with the
 * sort.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/PointerList.h"
#include "framework/Random.h"

namespace {

struct Keyed : RootObject {
    int key = 0;
};

void BM_SortUnits(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<Keyed> items(count);
    RandomStream random(1);
    for (auto& item : items)
        item.key = random.Int(1000);
    for (auto _ : state) {
        PointerList list;
        list.Initialize();
        // The vector owns the items, so the list must not delete them.
        list.DisownItems();
        for (auto& item : items)
            list.Append(&item);
        list.Sort([](RootObject* a, RootObject* b, void*) {
            return static_cast<Keyed*>(a)->key - static_cast<Keyed*>(b)->key;
        }, nullptr);
        benchmark::DoNotOptimize(list.GetAt(0));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SortUnits)->Arg(64)->Arg(512)->Arg(4096);

} // namespace

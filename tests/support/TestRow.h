#pragma once
#include <cstdio>
#include <cstdlib>

// A game-data row a test writes into. The test tables always hold the rows the tests use, so a
// missing one stops the run at once rather than writing through a null pointer.
template <class Table> auto& TestRow(Table& table, long long index)
{
    auto* row = table.FindMutable(index);
    if (!row) {
        std::fprintf(stderr, "no test row %lld in the table\n", index);
        std::abort();
    }
    return *row;
}

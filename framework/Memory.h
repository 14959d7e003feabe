#pragma once
#include <cstddef>
#include <cstring>

// Copies count bytes, correct when the ranges overlap. Source first, destination second.
inline void BlockMove(const void* source, void* destination, size_t count)
{
    if (count > 0)
        std::memmove(destination, source, count);
}

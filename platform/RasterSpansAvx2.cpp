// The pixel loops built for processors with AVX2, chosen at run time where the machine has them.
// The standard headers come before the target switch, so that nothing outside these loops is built
// for AVX2 and then shared with code that runs on any processor.
#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

#include "platform/RasterCore.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <emmintrin.h>
#include <immintrin.h>

#define KESTRIN_RASTER_AVX2 1
#define KESTRIN_RASTER_SET avx2
// AVX2 alone: without fused multiply-add every sum is rounded as the SSE2 loops round it. Clang has
// no target pragma; it gives every function declared in between the same target instead.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "platform/RasterRows.h"
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace platform::raster::avx2 {
bool Built()
{
    return true;
}
} // namespace platform::raster::avx2

#else

namespace platform::raster::avx2 {
SpanFunction ChooseSpan(ColorFormat, bool, bool, bool)
{
    return nullptr;
}
SpanFunction ChoosePlainSpan(bool)
{
    return nullptr;
}
bool Built()
{
    return false;
}
} // namespace platform::raster::avx2

#endif

#pragma once
#include <bit>
#include <cstdint>

// The samples of one sight line as the sampling loop makes them: the first at (x, y, z), each next
// one a step further by float additions, count samples in all.
struct SightSampleRun {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float stepX = 0.0f, stepY = 0.0f, stepZ = 0.0f;
    int32_t count = 0;

    // A bound on the rounding of one float addition whose result is smaller than the magnitude.
    // Asked several times a line: for the usual magnitudes the power of two is made from the
    // exponent bits straight away, the same value the library's split and scale give.
    static double AdditionErrorBound(double magnitude)
    {
        const auto bits = std::bit_cast<uint64_t>(magnitude);
        const auto biased = static_cast<int64_t>((bits >> 52) & 0x7FF);
        if ((bits >> 63) == 0 && biased > 64 && biased < 0x7FF) [[likely]]
            return std::bit_cast<double>(static_cast<uint64_t>(biased - 24) << 52);
        return RareAdditionErrorBound(magnitude);
    }
    // The same for a magnitude the caller knows to be finite and at least one, without the range
    // tests: its exponent is then in the usual range, and the bound is the exponent's power of two
    // lowered by 25 places. For callers asking it several times a line about sums of float samples
    // plus one, where the tests cost more than the rest.
    static double UncheckedAdditionErrorBound(double magnitude)
    {
        constexpr uint64_t kExponent = uint64_t{0x7FF} << 52;
        return std::bit_cast<double>((std::bit_cast<uint64_t>(magnitude) & kExponent) - (uint64_t{24} << 52));
    }
    // The first and last sample (counted from 0) that may lie within reach of (px, py) in both x
    // and y, allowing for the float walk's rounding; false when no sample can. Samples outside the
    // span surely lie farther; those inside need not be near.
    bool SpanNear(float px, float py, float reach, int32_t& first, int32_t& last) const;

  private:
    // The same for magnitudes that are tiny, negative, infinite or not a number.
    static double RareAdditionErrorBound(double magnitude);
};

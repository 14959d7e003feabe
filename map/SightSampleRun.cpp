#include "map/SightSampleRun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Room for the double arithmetic of the span itself and for the rounding of the caller's own
// subtraction of the point.
constexpr double kReachSlack = 1.0e-3;
// A step this short in the plane gives no useful span: every sample is taken.
constexpr double kShortestStep = 1.0e-3;

} // namespace

double SightSampleRun::RareAdditionErrorBound(double magnitude)
{
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    // Below 2^exponent floats lie at most 2^(exponent - 24) apart; rounding moves half that.
    return std::ldexp(1.0, exponent - 25);
}

bool SightSampleRun::SpanNear(float px, float py, float reach, int32_t& first, int32_t& last) const
{
    if (count <= 0)
        return false;
    first = 0;
    last = count - 1;
    // Along the axis the line crosses faster, as sample k = x + k stepX in exact arithmetic.
    const bool alongX = std::fabs(stepX) >= std::fabs(stepY);
    const double start = alongX ? x : y;
    const double step = alongX ? stepX : stepY;
    const double point = alongX ? px : py;
    const auto lastD = static_cast<double>(last);
    // Sample k lies within k additions' rounding of its exact point; while that stays under half
    // a metre every partial sum is below the magnitude taken here.
    const double drift =
        lastD * AdditionErrorBound(std::max(std::fabs(start), std::fabs(start + lastD * step)) +
                                   std::fabs(step) + 1.0);
    const double room = static_cast<double>(reach) * (1.0 + kReachSlack) + drift + kReachSlack;
    if (!(drift <= 0.5) || !(std::fabs(step) >= kShortestStep) || !std::isfinite(start + step + point + room))
        return true;
    const double a = (point - room - start) / step;
    const double b = (point + room - start) / step;
    const double low = std::floor(std::min(a, b)) - 1.0;
    const double high = std::ceil(std::max(a, b)) + 1.0;
    if (high < 0.0 || low > lastD)
        return false;
    first = static_cast<int32_t>(std::max(low, 0.0));
    last = static_cast<int32_t>(std::min(high, lastD));
    return true;
}

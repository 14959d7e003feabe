/*
 * Turns the generators' raw draws into ranged integers and fractions, and offers free functions
 * that forward to gRandom. Seed gRandom before the first draw when a run must repeat.
 */
#include "framework/Random.h"

#include <random>

#include "framework/Timing.h"

RandomStream gRandom;
RandomStream gPresentationRandom;

int32_t RandomStream::Int(int32_t n)
{
    if (n < 1)
        return 0;
    // Separate statements fix the order of the draws, high half first. With high 1, low 5 and n
    // 100, the combined 65,541 leaves 41.
    const uint32_t high = static_cast<uint32_t>(Next());
    const uint32_t low = static_cast<uint32_t>(Next());
    return static_cast<int32_t>(((high << 16) | low) % static_cast<uint32_t>(n));
}

float RandomStream::Unit()
{
    return static_cast<float>(Int(10000000) * 1e-7);
}

float RandomStream::Float(float x)
{
    return static_cast<float>(Int(10000000) * 1e-7 * static_cast<double>(x));
}

RandomStream& TemporaryNameRandom()
{
    thread_local RandomStream names([] {
        std::random_device entropy;
        return static_cast<uint32_t>(entropy());
    }());
    return names;
}

int RandomNext()
{
    return gRandom.Next();
}

void SeedRandom(uint32_t seed)
{
    gRandom.Seed(seed);
}

void SeedRandomFromClock()
{
    gRandom.Seed(TickCount());
}

int32_t RandomInt(int32_t n)
{
    return gRandom.Int(n);
}

int32_t RandomIntFrom1(int32_t n)
{
    return gRandom.IntFrom1(n);
}

float RandomUnit()
{
    return gRandom.Unit();
}

float RandomFloat(float x)
{
    return gRandom.Float(x);
}

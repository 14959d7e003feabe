#pragma once
#include <cstdint>

// A linear congruential generator with the runtime library's constants. Every RandomInt(n) with
// n >= 1 takes exactly two draws, and the float forms two, so machines that share a seed stay
// in step as long as they make the same calls in the same order.
class RandomStream {
  public:
    explicit RandomStream(uint32_t seed = 1) : state_(seed) {}

    void Seed(uint32_t seed) { state_ = seed; }
    uint32_t State() const { return state_; }

    // One draw: 0..32,767.
    int Next()
    {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

    // 0..n-1 from two draws; n < 1 gives 0 and draws nothing.
    int32_t Int(int32_t n);
    // 1..n; n < 1 gives 1.
    int32_t IntFrom1(int32_t n) { return Int(n) + 1; }
    // 0 <= result < 1, in steps of 1e-7.
    float Unit();
    // 0 <= result < x, in steps of x * 1e-7.
    float Float(float x);

  private:
    uint32_t state_;
};

// The simulation's generator: every draw of the action-phase computation, in the rules' order.
extern RandomStream gRandom;
// Everything cosmetic: frames, the replay, the interface, the speed test.
// Kept apart so that a battle's result never depends on how much was drawn or watched.
extern RandomStream gPresentationRandom;

// The letters of temporary file names: each thread's own generator, seeded from the system's
// entropy when first asked for. Names are a matter of the file system, not of what is shown: a
// name another program (or another copy of the game) holds already costs a fresh draw here, never
// a step of the cosmetic stream, and two games started alike do not try the same names in turn.
RandomStream& TemporaryNameRandom();

int RandomNext();
void SeedRandom(uint32_t seed);
void SeedRandomFromClock();
int32_t RandomInt(int32_t n);
int32_t RandomIntFrom1(int32_t n);
float RandomUnit();
float RandomFloat(float x);

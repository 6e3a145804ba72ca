#pragma once

#include <cstdint>
#include <random>

// Source of pseudo-random numbers for the simulation, injected so that tests can script it.
class RandomSource
{
public:
    virtual ~RandomSource();

    // Uniform real in [0, 1).
    virtual double nextDouble() = 0;
    // Fair boolean.
    virtual bool nextBool() = 0;
    // Uniform integer in [0, n); n must be at least 1 (0 is returned for n < 1).
    virtual int nextInt(int n) = 0;
};

// Production source: a 64-bit Mersenne Twister seeded from the system's entropy source.
class SystemRandomSource final : public RandomSource
{
public:
    SystemRandomSource();
    // A fixed seed, for reproducible runs.
    explicit SystemRandomSource(std::uint64_t seed);

    double nextDouble() override;
    bool nextBool() override;
    int nextInt(int n) override;

private:
    std::mt19937_64 m_engine;
};

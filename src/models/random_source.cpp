#include "models/random_source.h"

RandomSource::~RandomSource() = default;

namespace {

std::uint64_t systemSeed()
{
    std::random_device device;
    // random_device yields 32 bits per call; combine two for the 64-bit engine.
    const std::uint64_t high = device();
    const std::uint64_t low = device();
    return (high << 32) ^ low;
}

} // namespace

SystemRandomSource::SystemRandomSource()
    : m_engine(systemSeed())
{
}

SystemRandomSource::SystemRandomSource(std::uint64_t seed)
    : m_engine(seed)
{
}

double SystemRandomSource::nextDouble()
{
    // The top 53 bits scaled by 2^-53: uniform on [0, 1) and never 1.0, which
    // std::generate_canonical does not guarantee on every standard library.
    return static_cast<double>(m_engine() >> 11) * 0x1.0p-53;
}

bool SystemRandomSource::nextBool()
{
    return (m_engine() >> 63) != 0;
}

int SystemRandomSource::nextInt(int n)
{
    if (n <= 1)
        return 0;
    std::uniform_int_distribution<int> distribution(0, n - 1);
    return distribution(m_engine);
}

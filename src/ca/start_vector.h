// Fixed vectors for starting the iterations: the same numbers on every run,
// thread count and platform, so that the solver's bits depend on the
// operator alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelmaro::ca {

// The seed of the engine's starting vector.
inline constexpr std::uint64_t kStartSeed = 0x2545F4914F6CDD1DULL;

// n numbers in [-1/2, 1/2) from a splitmix64 sequence of the given seed.
std::vector<double> fixedVector(std::size_t n, std::uint64_t seed);

// The engine's starting vector: fixedVector of its first seed with its
// component along the unit vector q (the trivial direction sqrt(c))
// removed.
std::vector<double> startVector(const std::vector<double>& q);

}  // namespace quelmaro::ca

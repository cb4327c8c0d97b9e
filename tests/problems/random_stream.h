// A small deterministic random stream for the generated problems: the same
// numbers on every platform (splitmix64; S. Vigna, "Further scramblings of
// Marsaglia's xorshift generators", 2014, after G. Steele, D. Lea and
// C. Flood, "Fast splittable pseudorandom number generators", OOPSLA 2014).
#ifndef TOLMIR_TESTS_PROBLEMS_RANDOM_STREAM_H
#define TOLMIR_TESTS_PROBLEMS_RANDOM_STREAM_H

#include <cstdint>

namespace tolmir_problems {

class RandomStream {
 public:
  explicit RandomStream(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1) with 53 random bits.
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Uniform(double a, double b) { return a + (b - a) * Unit(); }
  // Uniform integer in [0, bound) (bound > 0; the tiny modulo bias is
  // irrelevant here).
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

 private:
  std::uint64_t state_;
};

}  // namespace tolmir_problems

#endif

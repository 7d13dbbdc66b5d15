// Random numbers: one seedable generator per world (xoshiro128**).
#pragma once

#include <cstdint>

#include "platform/math.h"

namespace sb {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    float Value();                                  // [0, 1]
    int Range(int minInclusive, int maxExclusive);  // min when the range is empty
    float Range(float minInclusive, float maxInclusive);
    Vector3 OnUnitSphere();
    Vector3 InsideUnitSphere();
    // The generator's whole state, for checks that two runs drew the same numbers.
    uint32_t StateWord(int i) const { return s_[i & 3]; }

private:
    uint32_t s_[4];
};

}  // namespace sb

// Small helpers the benchmarks share.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace sb::bench {

// The median of the samples (reordering them in place); `none` when there are none.
inline double Median(std::vector<double>& v, double none = 0) {
    if (v.empty()) return none;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Without an X display, SDL's offscreen driver (EGL) draws the frames.
inline void UseOffscreenWithoutDisplay() {
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

}  // namespace sb::bench

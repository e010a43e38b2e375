// SPDX-License-Identifier: MIT
// The pitch of a stretch of a render, for tests that hear which note sounds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// The period of the 80 ms from `from` seconds, by autocorrelation, as a
// frequency in Hz (60 Hz to 1 kHz): the first peak that comes close to the
// highest (a multiple of the period correlates as well as the period itself).
template <typename Sample> double pitch_hz(const std::vector<Sample> &s, double rate, double from) {
    const size_t a = size_t(from * rate), n = size_t(0.08 * rate);
    const size_t shortest = size_t(rate / 1000), longest = size_t(rate / 60);
    if (a + n + longest + 1 >= s.size()) return 0;
    std::vector<double> r(longest + 2, 0);
    for (size_t lag = shortest; lag <= longest + 1; ++lag) {
        double c = 0, e1 = 0, e2 = 0;
        for (size_t i = a; i < a + n; ++i) {
            c += double(s[i]) * s[i + lag];
            e1 += double(s[i]) * s[i];
            e2 += double(s[i + lag]) * s[i + lag];
        }
        r[lag] = c / std::sqrt(e1 * e2 + 1e-9);
    }
    const double best = *std::max_element(r.begin(), r.end());
    for (size_t lag = shortest + 1; lag <= longest; ++lag)
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1])
            return rate / double(lag);
    return 0;
}

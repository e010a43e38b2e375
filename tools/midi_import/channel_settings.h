// SPDX-License-Identifier: MIT
// The value of each channel setting of a performance (volume, expression,
// bend, bend range) at any time, and a channel's changes between two times.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "tools/midi_import/midi_performance.h"

namespace songtool {

class ChannelSettings {
  public:
    explicit ChannelSettings(const Performance &performance) {
        for (const ChannelChange &c : performance.changes) {
            by_channel_[c.channel].push_back(c);
            by_kind_[c.channel][c.kind].push_back({c.seconds, c.value});
        }
    }
    int at(int channel, ChannelChange::Kind kind, double t) const {
        const std::vector<std::pair<double, int>> &list = by_kind_[channel][kind];
        auto after = std::upper_bound(
            list.begin(), list.end(), t,
            [](double time, const std::pair<double, int> &c) { return time < c.first; });
        if (after != list.begin()) return (after - 1)->second;
        return kind == ChannelChange::volume       ? default_volume
               : kind == ChannelChange::expression ? default_expression
               : kind == ChannelChange::bend       ? bend_centre
                                                   : default_bend_range_cents;
    }
    // The changes of a channel after `from` and before `to`.
    std::pair<const ChannelChange *, const ChannelChange *> between(int channel, double from,
                                                                    double to) const {
        const std::vector<ChannelChange> &list = by_channel_[channel];
        auto first =
            std::upper_bound(list.begin(), list.end(), from,
                             [](double t, const ChannelChange &c) { return t < c.seconds; });
        auto last = std::lower_bound(
            first, list.end(), to, [](const ChannelChange &c, double t) { return c.seconds < t; });
        return {list.data() + (first - list.begin()), list.data() + (last - list.begin())};
    }

  private:
    std::vector<ChannelChange> by_channel_[midi_channels];
    std::vector<std::pair<double, int>> by_kind_[midi_channels][4];
};

} // namespace songtool

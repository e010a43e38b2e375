// SPDX-License-Identifier: MIT
#include "ym3812/block.h"
#include "ym3812/operator_run.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace ym3812 {

namespace {

// A sounding channel through a block: the modulator with its feedback, the
// carrier modulated by it (or beside it, when additive).
template <bool Additive> struct ChannelRun {
    Channel &channel;
    OperatorRun mod;
    OperatorRun car;
    // Feedback, (newest + previous) >> (9 - FB) added to the modulator's
    // phase index, as the sum shifted left by 13 + FB onto the index in the
    // accumulator's top ten bits: the bits that leave the top are whole
    // turns of the phase, and the sum's sign extends through 64 bits. For
    // FB = 0 the shift of 32 leaves nothing in the low 32 bits. This keeps
    // the modulator's chain from one sample to the next short: no masks.
    unsigned fb_shift;
    int64_t newest;
    int64_t previous;
    int32_t *carrier_out;

    [[gnu::always_inline]] ChannelRun(Chip &chip, int c, const Block &b)
        : channel(chip.channel[c]), mod(chip, modulator_slot(c), b), car(chip, carrier_slot(c), b),
          fb_shift(feedback(channel) ? 13 + feedback(channel) : 32), newest(channel.feedback[0]),
          previous(channel.feedback[1]),
          // The carriers of channels 6-8 reach the mix one sample late.
          carrier_out(c >= 6 ? b.late + 1 : b.on_time) {}

    // `Held`: neither envelope moves in this sample, and it looks at neither.
    template <bool Held, typename Output>
    [[gnu::always_inline]] static Output sound(OperatorRun &op, unsigned phase_in,
                                               const uint8_t *steps, int32_t &kept) {
        return Held ? op.sound_held<Output>(phase_in, kept)
                    : op.sound<Output>(phase_in, steps, kept);
    }

    template <bool Held>
    [[gnu::always_inline]] void sample(size_t i, const uint8_t *steps, int32_t &on_time) {
        int32_t mod_kept, car_kept;
        const uint32_t fb_input =
            static_cast<uint32_t>(static_cast<uint64_t>(newest + previous) << fb_shift);
        const int64_t y_mod = sound<Held, int64_t>(
            mod, (mod.own_phase_top() + fb_input) >> OperatorRun::index_shift, steps, mod_kept);
        previous = newest;
        newest = y_mod;
        const unsigned car_phase = car.own_phase() + (Additive ? 0u : static_cast<unsigned>(y_mod));
        const int32_t y_car = sound<Held, int32_t>(car, car_phase, steps, car_kept);
        carrier_out[i] += y_car & car_kept;
        if (Additive) on_time += static_cast<int32_t>(y_mod) & mod_kept;
    }

    // Adds the rates that would move either envelope to `rates` (bit 0,
    // rate 0, never steps); whether an envelope takes its full update in the
    // next sample.
    bool envelopes(uint64_t &rates) const {
        rates |= (uint64_t{1} << mod.run.rate) | (uint64_t{1} << car.run.rate);
        return mod.level >= mod.run.plain_below || car.level >= car.run.plain_below;
    }

    void finish() {
        channel.feedback[0] = static_cast<int16_t>(newest);
        channel.feedback[1] = static_cast<int16_t>(previous);
        mod.finish();
        car.finish();
    }
};

// Channels side by side, so that their modulators' feedback chains overlap:
// the first `Additive` of them additive, the others modulating.
template <size_t Additive, size_t... k> struct GroupRun {
    const Block &b;
    std::tuple<ChannelRun<(k < Additive)>...> runs;

    template <bool Held> [[gnu::always_inline]] void sample(size_t i) {
        const uint8_t *steps = Held ? nullptr : envelope_step_table[b.steps[i]].data();
        int32_t on_time = 0; // the additive modulators
        (std::get<k>(runs).template sample<Held>(i, steps, on_time), ...);
        b.on_time[i] += on_time;
    }

    // Every channel adds its rates, whether or not another turns.
    bool envelopes(uint64_t &rates) const {
        bool turning = false;
        ((turning |= std::get<k>(runs).envelopes(rates)), ...);
        return turning;
    }
};

// A group through a block. `Held`: no envelope of the group moves in the
// block; otherwise only the samples in which one does look at them.
template <bool Held, size_t Additive, size_t... k>
void group_run(Chip &chip, const int *channels, const Block &b, std::index_sequence<k...>) {
    GroupRun<Additive, k...> group{b, {ChannelRun<(k < Additive)>(chip, channels[k], b)...}};
    if constexpr (Held) {
        for (size_t i = 0; i < b.length; ++i)
            group.template sample<true>(i);
    } else {
        block_run(b, group);
    }
    (std::get<k>(group.runs).finish(), ...);
}

// A group of N channels, the first `additive` of them additive, with
// the connections fixed at compile time.
template <size_t N, bool Held, size_t Additive = 0>
void group_with(Chip &chip, const int *channels, size_t additive, const Block &b) {
    if constexpr (Additive < N) {
        if (additive > Additive)
            return group_with<N, Held, Additive + 1>(chip, channels, additive, b);
    }
    group_run<Held, Additive>(chip, channels, b, std::make_index_sequence<N>());
}

// The first N of `channels` as one group, its additive channels first.
template <size_t N, bool Held> void channel_group(Chip &chip, const int *channels, const Block &b) {
    int ordered[N] = {};
    size_t additive_count = 0;
    for (size_t k = 0; k < N; ++k)
        if (additive(chip.channel[channels[k]])) ordered[additive_count++] = channels[k];
    for (size_t k = 0, modulating = additive_count; k < N; ++k)
        if (!additive(chip.channel[channels[k]])) ordered[modulating++] = channels[k];
    group_with<N, Held>(chip, ordered, additive_count, b);
}

// Channels in groups. A group's samples take the time of its longest
// chain, the modulator's feedback, or of all its work, whichever is longer:
// a lone channel waits on its chain, a pair runs two chains in the time of
// one, and groups of three and four cost less than a pair per channel. Two
// channels make a pair, five a pair and three, any other number groups of
// three and four.
template <bool Held>
void channel_groups(Chip &chip, const int *channels, int count, const Block &b) {
    while (count > 0) {
        const int size = count <= 2 || count == 5 ? std::min(count, 2) : count % 3 == 0 ? 3 : 4;
        switch (size) {
        case 1:
            channel_group<1, Held>(chip, channels, b);
            break;
        case 2:
            channel_group<2, Held>(chip, channels, b);
            break;
        case 3:
            channel_group<3, Held>(chip, channels, b);
            break;
        default:
            channel_group<4, Held>(chip, channels, b);
            break;
        }
        channels += size;
        count -= size;
    }
}

// A channel with nothing to hear: both operators muted, or the carrier muted
// with the modulator feeding only it. The phases run on, and the modulator
// keeps its feedback history, which it will use after the next key-on.
void silent_channel(Chip &chip, int c, const Block &b) {
    Channel &ch = chip.channel[c];
    Operator &mod = chip.slot[modulator_slot(c)];
    Operator &car = chip.slot[carrier_slot(c)];
    const uint32_t n = static_cast<uint32_t>(b.length);
    const uint8_t *any_steps = envelope_step_table[b.steps[0]].data();
    car.phase = (car.phase + n * car.increment[b.vibrato]) & phase_mask;
    envelope_update(car, car.key, false, any_steps); // muted: settles at 511

    const unsigned fb = feedback(ch);
    int32_t newest = ch.feedback[0];
    int32_t previous = ch.feedback[1];
    if (!muted_at(mod)) {
        // The modulator still sounds for its own feedback: run it alone.
        OperatorRun m(chip, modulator_slot(c), b);
        for (size_t i = 0; i < b.length; ++i) {
            int32_t kept;
            const int32_t y =
                m.sound(m.own_phase() + static_cast<unsigned>(feedback_input(newest, previous, fb)),
                        envelope_step_table[b.steps[i]].data(), kept);
            previous = newest;
            newest = y;
        }
        m.finish();
    } else {
        envelope_update(mod, mod.key, false, any_steps);
        muted_modulator(mod, fb, n, mod.increment[b.vibrato], newest, previous);
    }
    ch.feedback[0] = static_cast<int16_t>(newest);
    ch.feedback[1] = static_cast<int16_t>(previous);
}

// Whether slot `s`'s level stays where it is through the block.
bool holds_through(const Chip &chip, int s, const Block &b) {
    return envelope_holds_through(b.runs[s], chip.slot[s].level, b.stepping_rates);
}

} // namespace

// A muted modulator through a block: its output is 0, or -1 in the sine's
// negative half, and only its history matters. A feedback input (-1 at most)
// changes an output only where the phase index sits at the start of a half
// wave, so the history comes from the last two samples off those points and
// the samples after them.
void muted_modulator(Operator &mod, unsigned fb, uint32_t n, uint32_t increment, int32_t &newest,
                     int32_t &previous) {
    const uint32_t start = mod.phase;
    mod.phase = (start + n * increment) & phase_mask;
    if (waveform(mod) != 0) {
        // Only the sine gives -1 at full attenuation.
        previous = n > 1 ? 0 : newest;
        newest = 0;
        return;
    }
    auto index = [&](uint32_t k) {
        return ((start + k * increment) & phase_mask) >> phase_index_shift;
    };
    auto output = [&](uint32_t k) { return -static_cast<int32_t>((index(k) >> 9) & 1); };
    auto feedback_moves = [&](uint32_t k) { return fb != 0 && (index(k) & 0x1FF) == 0; };
    // With the phase standing still (F-number 0, as on a channel that never
    // plays), every sample sees the same index, and the history steps as a
    // function of itself alone. After two samples it holds only 0 and -1:
    // four values, so a cycle within four more samples, and any cycle's
    // length (1 to 4) divides 12. The samples past the sixth repeat every 12,
    // and a few stand for the whole block.
    if ((increment & phase_mask) == 0 && n > 18) n = 6 + (n - 6) % 12;
    uint32_t from = 0;
    for (uint32_t k = n - 1; k >= 1; --k) {
        if (!feedback_moves(k) && !feedback_moves(k - 1)) {
            newest = output(k);
            previous = output(k - 1);
            from = k + 1;
            break;
        }
    }
    for (uint32_t k = from; k < n; ++k) {
        const unsigned p = index(k) + static_cast<unsigned>(feedback_input(newest, previous, fb));
        previous = newest;
        newest = (p & 0x200) ? -1 : 0;
    }
}

bool channel_silent(const Chip &chip, int c) {
    return muted_at(chip.slot[carrier_slot(c)]) &&
           (!additive(chip.channel[c]) || muted_at(chip.slot[modulator_slot(c)]));
}

void channels_block(Chip &chip, int channels, const Block &b) {
    // The sounding channels, those whose envelopes hold through the block
    // apart (at rate 0, or between two steps of a slow rate): they run
    // without looking at their envelopes. Each channel adds
    // its own outputs to the mix, so the grouping leaves the sums as they are.
    int held[channel_count];
    int moving[channel_count];
    int held_count = 0;
    int moving_count = 0;
    for (int c = 0; c < channels; ++c) {
        if (channel_silent(chip, c))
            silent_channel(chip, c, b);
        else if (holds_through(chip, modulator_slot(c), b) &&
                 holds_through(chip, carrier_slot(c), b))
            held[held_count++] = c;
        else
            moving[moving_count++] = c;
    }
    // A lone channel of either kind would wait on its chain: it joins the
    // other kind, where the held ones run as moving.
    if ((held_count == 1 && moving_count > 0) || (moving_count == 1 && held_count > 0)) {
        for (int k = 0; k < held_count; ++k)
            moving[moving_count++] = held[k];
        held_count = 0;
    }
    channel_groups<true>(chip, held, held_count, b);
    channel_groups<false>(chip, moving, moving_count, b);
}

} // namespace ym3812

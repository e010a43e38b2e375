#include "ym3812/block.h"
#include "ym3812/operator_run.h"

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
    unsigned fb_shift;
    int32_t fb_mask; // feedback: (newest + previous) >> (9 - FB), masked away for FB = 0
    int32_t newest;
    int32_t previous;
    int32_t *carrier_out;

    [[gnu::always_inline]] ChannelRun(Chip &chip, int c, const Block &b)
        : channel(chip.channel[c]), mod(chip.slot[modulator_slot(c)], b),
          car(chip.slot[carrier_slot(c)], b), fb_shift(9 - feedback(channel)),
          fb_mask(feedback(channel) ? -1 : 0), newest(channel.feedback[0]),
          previous(channel.feedback[1]),
          // The carriers of channels 6-8 reach the mix one sample late.
          carrier_out(c >= 6 ? b.late + 1 : b.on_time) {}

    [[gnu::always_inline]] void sample(size_t i, const uint8_t *steps, int32_t &on_time) {
        int32_t mod_kept, car_kept;
        const int32_t fb_input = ((newest + previous) >> fb_shift) & fb_mask;
        const int32_t y_mod =
            mod.sound(mod.own_phase() + static_cast<unsigned>(fb_input), steps, mod_kept);
        previous = newest;
        newest = y_mod;
        const unsigned car_phase = car.own_phase() + (Additive ? 0u : static_cast<unsigned>(y_mod));
        const int32_t y_car = car.sound(car_phase, steps, car_kept);
        carrier_out[i] += y_car & car_kept;
        if (Additive) on_time += y_mod & mod_kept;
    }

    void finish() {
        channel.feedback[0] = static_cast<int16_t>(newest);
        channel.feedback[1] = static_cast<int16_t>(previous);
        mod.finish();
        car.finish();
    }
};

// Channels side by side, so that their modulators' feedback chains overlap,
// each run for its own connection.
template <bool... Additive, size_t... k>
void channel_group(Chip &chip, const int *channels, const Block &b, std::index_sequence<k...>) {
    std::tuple<ChannelRun<Additive>...> runs{ChannelRun<Additive>(chip, channels[k], b)...};
    for (size_t i = 0; i < b.length; ++i) {
        const uint8_t *steps = envelope_step_table[b.steps[i]].data();
        int32_t on_time = 0; // the additive modulators
        (std::get<k>(runs).sample(i, steps, on_time), ...);
        if ((Additive || ...)) b.on_time[i] += on_time;
    }
    (std::get<k>(runs).finish(), ...);
}

// The first N channels of `channels` as one group, the connection of each
// picked at run time.
template <size_t N, bool... Additive>
void run_group(Chip &chip, const int *channels, const Block &b) {
    if constexpr (sizeof...(Additive) == N) {
        channel_group<Additive...>(chip, channels, b, std::make_index_sequence<N>());
    } else if (additive(chip.channel[channels[sizeof...(Additive)]])) {
        run_group<N, Additive..., true>(chip, channels, b);
    } else {
        run_group<N, Additive..., false>(chip, channels, b);
    }
}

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
        OperatorRun m(mod, b);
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

} // namespace

bool channel_silent(const Chip &chip, int c) {
    return muted_at(chip.slot[carrier_slot(c)]) &&
           (!additive(chip.channel[c]) || muted_at(chip.slot[modulator_slot(c)]));
}

void channels_block(Chip &chip, int channels, const Block &b) {
    int sounding[channel_count];
    int count = 0;
    for (int c = 0; c < channels; ++c) {
        if (channel_silent(chip, c))
            silent_channel(chip, c, b);
        else
            sounding[count++] = c;
    }
    // In pairs, two chains take the time of one. A third channel beside
    // them costs less than one more chain, so an odd number ends in three.
    const int *next = sounding;
    if (count == 1) run_group<1>(chip, next, b);
    for (; count >= 4 || count == 2; count -= 2, next += 2)
        run_group<2>(chip, next, b);
    if (count == 3) run_group<3>(chip, next, b);
}

} // namespace ym3812

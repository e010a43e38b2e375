#include "ym3812/block.h"
#include "ym3812/operator_run.h"

namespace ym3812 {

namespace {

// A sounding channel through a block: the modulator with its feedback, the
// carrier modulated by it (or beside it, when additive).
template <bool Additive>
struct ChannelRun {
    Chip &chip;
    int c;
    OperatorRun mod;
    OperatorRun car;
    unsigned fb_shift;
    int32_t fb_mask; // feedback: (newest + previous) >> (9 - FB), masked away for FB = 0
    int32_t newest;
    int32_t previous;
    int32_t *carrier_out;

    ChannelRun(Chip &owner, int channel, const Block &b)
        : chip(owner), c(channel), mod(chip.slot[modulator_slot(c)], b), car(chip.slot[carrier_slot(c)], b),
          fb_shift(9 - feedback(chip.channel[c])), fb_mask(feedback(chip.channel[c]) ? -1 : 0),
          newest(chip.channel[c].feedback[0]), previous(chip.channel[c].feedback[1]),
          // The carriers of channels 6-8 reach the mix one sample late.
          carrier_out(c >= 6 ? b.late + 1 : b.on_time) {}

    [[gnu::always_inline]] void sample(size_t i, const uint8_t *steps, int32_t *on_time) {
        int32_t mod_kept, car_kept;
        const int32_t fb_input = ((newest + previous) >> fb_shift) & fb_mask;
        const int32_t y_mod = mod.sound(mod.own_phase() + static_cast<unsigned>(fb_input), steps, mod_kept);
        previous = newest;
        newest = y_mod;
        const unsigned car_phase = car.own_phase() + (Additive ? 0u : static_cast<unsigned>(y_mod));
        const int32_t y_car = car.sound(car_phase, steps, car_kept);
        carrier_out[i] += y_car & car_kept;
        if (Additive) on_time[i] += y_mod & mod_kept;
    }

    void finish() {
        chip.channel[c].feedback[0] = static_cast<int16_t>(newest);
        chip.channel[c].feedback[1] = static_cast<int16_t>(previous);
        chip.slot[modulator_slot(c)] = mod.result();
        chip.slot[carrier_slot(c)] = car.result();
    }
};

// Two channels side by side, so that the modulators' feedback chains overlap.
template <bool AdditiveA, bool AdditiveB>
void channel_pair(Chip &chip, int a, int b2, const Block &b) {
    ChannelRun<AdditiveA> x(chip, a, b);
    ChannelRun<AdditiveB> y(chip, b2, b);
    for (size_t i = 0; i < b.length; ++i) {
        const uint8_t *steps = envelope_step_table[b.steps[i]].data();
        x.sample(i, steps, b.on_time);
        y.sample(i, steps, b.on_time);
    }
    x.finish();
    y.finish();
}

template <bool Additive>
void channel_alone(Chip &chip, int c, const Block &b) {
    ChannelRun<Additive> x(chip, c, b);
    for (size_t i = 0; i < b.length; ++i) x.sample(i, envelope_step_table[b.steps[i]].data(), b.on_time);
    x.finish();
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
            const int32_t y = m.sound(m.own_phase() + static_cast<unsigned>(feedback_input(newest, previous, fb)),
                                      envelope_step_table[b.steps[i]].data(), kept);
            previous = newest;
            newest = y;
        }
        mod = m.result();
    } else {
        envelope_update(mod, mod.key, false, any_steps);
        const uint32_t increment = mod.increment[b.vibrato];
        if (waveform(mod) != 0) {
            // Only the sine's negative half gives -1 at full attenuation, so
            // the history fills with 0s (one of them in a block of one sample).
            mod.phase = (mod.phase + n * increment) & phase_mask;
            previous = n > 1 ? 0 : newest;
            newest = 0;
        } else {
            uint32_t phase = mod.phase;
            for (size_t i = 0; i < b.length; ++i) {
                const unsigned p = (phase >> phase_index_shift) + static_cast<unsigned>(feedback_input(newest, previous, fb));
                previous = newest;
                newest = (p & 0x200) ? -1 : 0;
                phase = (phase + increment) & phase_mask;
            }
            mod.phase = phase;
        }
    }
    ch.feedback[0] = static_cast<int16_t>(newest);
    ch.feedback[1] = static_cast<int16_t>(previous);
}

bool silent(const Chip &chip, int c) {
    return muted_at(chip.slot[carrier_slot(c)]) &&
           (!additive(chip.channel[c]) || muted_at(chip.slot[modulator_slot(c)]));
}

} // namespace

void channels_block(Chip &chip, int channels, const Block &b) {
    int sounding[channel_count];
    int count = 0;
    for (int c = 0; c < channels; ++c) {
        if (silent(chip, c))
            silent_channel(chip, c, b);
        else
            sounding[count++] = c;
    }
    int k = 0;
    for (; k + 1 < count; k += 2) {
        const int a = sounding[k], b2 = sounding[k + 1];
        const unsigned kind = (additive(chip.channel[a]) ? 2u : 0u) | (additive(chip.channel[b2]) ? 1u : 0u);
        switch (kind) {
        case 0: channel_pair<false, false>(chip, a, b2, b); break;
        case 1: channel_pair<false, true>(chip, a, b2, b); break;
        case 2: channel_pair<true, false>(chip, a, b2, b); break;
        default: channel_pair<true, true>(chip, a, b2, b); break;
        }
    }
    if (k < count) {
        if (additive(chip.channel[sounding[k]]))
            channel_alone<true>(chip, sounding[k], b);
        else
            channel_alone<false>(chip, sounding[k], b);
    }
}

} // namespace ym3812

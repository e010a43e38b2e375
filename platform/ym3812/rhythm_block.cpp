// SPDX-License-Identifier: MIT
// Channels 6-8 in rhythm mode through a block. A drum's operator that is
// muted and settled for the whole block only moves its phase, which the
// other drums may read: the loop is built for the operators that sound, and
// leaves the rest out of the output look-ups. Most of a song's samples
// have some drums that have died away.
#include <array>
#include <utility>

#include "ym3812/block.h"
#include "ym3812/operator_run.h"
#include "ym3812/rhythm.h"

namespace ym3812 {

namespace {

// Which operators sound through a block, one bit each.
enum Sounding : unsigned {
    bass_modulator_sounds = 1, // runs in the loop; else its history runs after it
    bass_carrier_sounds = 2,
    hihat_sounds = 4,
    tom_sounds = 8,
    snare_sounds = 16,
    cymbal_sounds = 32,
    all_sounding = 64,
};

// Muted at 511 with nothing due: no sample of the block changes its level,
// and its output is left out of the mix.
bool settled_silent(const Chip &chip, int s, const Block &b) {
    const EnvelopeRun &run = b.runs[s];
    return run.keep == 0 && envelope_holds(run, chip.slot[s].level);
}

// Which of the operators sound through the block.
unsigned sounding(const Chip &chip, const Block &b) {
    const Channel &bass_channel = chip.channel[6];
    unsigned s = 0;
    if (!settled_silent(chip, slot_bass_carrier, b)) s |= bass_carrier_sounds;
    // A muted modulator's 0 or -1 still moves a modulated carrier's phase.
    if (!settled_silent(chip, slot_bass_modulator, b) ||
        (s & bass_carrier_sounds && !additive(bass_channel)))
        s |= bass_modulator_sounds;
    if (!settled_silent(chip, slot_hihat, b)) s |= hihat_sounds;
    if (!settled_silent(chip, slot_tom, b)) s |= tom_sounds;
    if (!settled_silent(chip, slot_snare, b)) s |= snare_sounds;
    if (!settled_silent(chip, slot_cymbal, b)) s |= cymbal_sounds;
    return s;
}

// One operator's sample: its output into `sum` when it sounds, else only
// its phase step. `Held`: its envelope does not move in this sample.
template <bool Sounds, bool Held>
[[gnu::always_inline]] inline void drum(OperatorRun &op, unsigned phase, const uint8_t *steps,
                                        int32_t &sum) {
    if constexpr (Sounds) {
        int32_t kept;
        const int32_t y = Held ? op.sound_held(phase, kept) : op.sound(phase, steps, kept);
        sum += 2 * (y & kept);
    } else {
        op.phase += op.increment;
    }
}

// The drums through a block with the operators of `S` sounding. The
// operators' runs are members each, so that their state stays in registers
// through the loop.
template <unsigned S> struct RhythmRun {
    static constexpr bool bass_mod_sounds = (S & bass_modulator_sounds) != 0;

    const Block &b;
    Channel &bass_channel;
    Operator &bass_slot;
    OperatorRun bass_mod, hihat, tom, bass_car, snare, cymbal;
    unsigned fb;
    unsigned fb_shift;       // feedback onto the phase index, as the channel groups shift it
    int32_t modulation_mask; // the modulator's output into the carrier's phase, 0 when additive
    int64_t newest, previous;
    uint32_t noise;
    unsigned cymbal_index; // the cymbal bits latched in the last sample, as a table index

    RhythmRun(Chip &chip, const Block &samples)
        : b(samples), bass_channel(chip.channel[6]), bass_slot(chip.slot[slot_bass_modulator]),
          bass_mod(chip, slot_bass_modulator, b), hihat(chip, slot_hihat, b),
          tom(chip, slot_tom, b), bass_car(chip, slot_bass_carrier, b), snare(chip, slot_snare, b),
          cymbal(chip, slot_cymbal, b), fb(feedback(bass_channel)), fb_shift(fb ? 13 + fb : 32),
          modulation_mask(additive(bass_channel) ? 0 : -1), newest(bass_channel.feedback[0]),
          previous(bass_channel.feedback[1]), noise(chip.noise),
          cymbal_index(unsigned{chip.cymbal_bits} << 5) {}

    template <bool Held> [[gnu::always_inline]] void sample(size_t i) {
        const uint8_t *steps = Held ? nullptr : envelope_step_table[b.steps[i]].data();
        int32_t on_time = 0;
        int32_t late = 0;

        // Bass drum modulator: feedback, never in the mix.
        int64_t y_bass_mod = 0;
        if constexpr (bass_mod_sounds) {
            int32_t kept;
            const uint32_t fb_input =
                static_cast<uint32_t>(static_cast<uint64_t>(newest + previous) << fb_shift);
            const unsigned phase =
                (bass_mod.own_phase_top() + fb_input) >> OperatorRun::index_shift;
            y_bass_mod = Held ? bass_mod.sound_held<int64_t>(phase, kept)
                              : bass_mod.sound<int64_t>(phase, steps, kept);
            previous = newest;
            newest = y_bass_mod;
        }

        // Hi-hat: sees the cymbal bits latched in the previous sample.
        const unsigned hihat_own = hihat.own_phase();
        const unsigned tone = hihat_own & drum_tone_bits;
        drum<(S & hihat_sounds) != 0, Held>(
            hihat, hihat_phase_table[tone | (noise & drum_noise_bit_hihat) | cymbal_index], steps,
            on_time);
        drum<(S & tom_sounds) != 0, Held>(tom, tom.own_phase(), steps, on_time);

        // The three carriers below reach the mix one sample late.
        const unsigned bass_phase = bass_car.own_phase() + (static_cast<unsigned>(y_bass_mod) &
                                                            static_cast<unsigned>(modulation_mask));
        drum<(S & bass_carrier_sounds) != 0, Held>(bass_car, bass_phase, steps, late);
        drum<(S & snare_sounds) != 0, Held>(snare, snare_phase(hihat_own, noise_bit_snare(noise)),
                                            steps, late);
        cymbal_index = cymbal_latch_index(cymbal.own_phase());
        drum<(S & cymbal_sounds) != 0, Held>(cymbal, cymbal_phase_table[tone | cymbal_index], steps,
                                             late);

        b.on_time[i] += on_time;
        b.late[i + 1] += late;
        noise = noise_advance_sample(noise);
    }

    // The sounding operators' rates as bits, and whether an envelope of
    // theirs takes its full update in the next sample.
    template <bool Sounds> static void look(const OperatorRun &op, uint64_t &rates, bool &turning) {
        if constexpr (Sounds) {
            rates |= uint64_t{1} << op.run.rate;
            turning |= op.level >= op.run.plain_below;
        }
    }

    bool envelopes(uint64_t &rates) const {
        bool turning = false;
        look<bass_mod_sounds>(bass_mod, rates, turning);
        look<(S & hihat_sounds) != 0>(hihat, rates, turning);
        look<(S & tom_sounds) != 0>(tom, rates, turning);
        look<(S & bass_carrier_sounds) != 0>(bass_car, rates, turning);
        look<(S & snare_sounds) != 0>(snare, rates, turning);
        look<(S & cymbal_sounds) != 0>(cymbal, rates, turning);
        return turning;
    }

    void finish(Chip &chip) {
        int32_t last = static_cast<int32_t>(newest), before = static_cast<int32_t>(previous);
        if constexpr (bass_mod_sounds)
            bass_mod.finish();
        else
            muted_modulator(bass_slot, fb, static_cast<uint32_t>(b.length),
                            bass_slot.increment[b.vibrato], last, before);
        bass_channel.feedback[0] = static_cast<int16_t>(last);
        bass_channel.feedback[1] = static_cast<int16_t>(before);
        chip.noise = noise;
        chip.cymbal_bits = static_cast<uint8_t>(cymbal_index >> 5);
        hihat.finish();
        tom.finish();
        bass_car.finish();
        snare.finish();
        cymbal.finish();
    }
};

// The block with the operators of `S` sounding: the samples in which no
// rate of theirs steps and no envelope turns run as held.
template <unsigned S> void rhythm_run(Chip &chip, const Block &b) {
    RhythmRun<S> run(chip, b);
    block_run(b, run);
    run.finish(chip);
}

template <size_t... S>
constexpr std::array<void (*)(Chip &, const Block &), sizeof...(S)>
loops(std::index_sequence<S...>) {
    return {&rhythm_run<S>...};
}

constexpr auto rhythm_loops = loops(std::make_index_sequence<all_sounding>());

} // namespace

void rhythm_block(Chip &chip, const Block &b) { rhythm_loops[sounding(chip, b)](chip, b); }

} // namespace ym3812

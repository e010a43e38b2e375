// SPDX-License-Identifier: MIT
// Compares two recordings of one song: DOSBox's mixed sound (raw signed
// 16-bit stereo at 32000 Hz) and the Linux player's WAV. Both are cut into
// frames of 10 ms; each sounding frame gets the note (a MIDI note number,
// from 28 to 108) whose frequency is strongest in the 64 ms from it. With
// both aligned on their first sounding frame, the notes must agree and
// change at the same times.
//     dos_sound_compare DOSBOX.raw LINUX.wav SECONDS
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double frame_seconds = 0.010;
constexpr double window_seconds = 0.064;
constexpr int lowest_note = 28, highest_note = 108;
constexpr int silent = -1;

struct Recording {
    std::vector<float> samples; // mono
    double rate = 0;
};

bool load(const char *path, bool raw, Recording &recording) {
    SF_INFO info = {};
    if (raw) {
        info.samplerate = 32000;
        info.channels = 2;
        info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    }
    SNDFILE *file = sf_open(path, SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    std::vector<float> interleaved(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    recording.rate = info.samplerate;
    recording.samples.resize(static_cast<size_t>(info.frames));
    for (sf_count_t i = 0; i < info.frames; ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += interleaved[static_cast<size_t>(i * info.channels + c)];
        recording.samples[static_cast<size_t>(i)] = sum / info.channels;
    }
    return true;
}

double note_frequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// The note of every frame, or silent where the frame is quieter than a
// hundredth of the loudest frame.
std::vector<int> frame_notes(const Recording &r) {
    const size_t hop = static_cast<size_t>(r.rate * frame_seconds);
    const size_t window = static_cast<size_t>(r.rate * window_seconds);
    std::vector<double> energy;
    std::vector<int> notes;
    for (size_t start = 0; start + window <= r.samples.size(); start += hop) {
        double e = 0;
        for (size_t i = 0; i < hop; ++i)
            e += r.samples[start + i] * r.samples[start + i];
        energy.push_back(e);
        double best = -1;
        int best_note = silent;
        for (int note = lowest_note; note <= highest_note; ++note) {
            // The window's power at the note's frequency, Hann-weighted.
            const double w = 2 * M_PI * note_frequency(note) / r.rate;
            double re = 0, im = 0;
            for (size_t i = 0; i < window; ++i) {
                double hann = 0.5 - 0.5 * std::cos(2 * M_PI * i / window);
                double s = r.samples[start + i] * hann;
                re += s * std::cos(w * i);
                im -= s * std::sin(w * i);
            }
            double power = re * re + im * im;
            if (power > best) {
                best = power;
                best_note = note;
            }
        }
        notes.push_back(best_note);
    }
    double loudest = 0;
    for (double e : energy)
        loudest = std::max(loudest, e);
    for (size_t i = 0; i < notes.size(); ++i)
        if (energy[i] < loudest / 100) notes[i] = silent;
    return notes;
}

size_t first_sounding(const std::vector<int> &notes) {
    size_t i = 0;
    while (i < notes.size() && notes[i] == silent)
        ++i;
    return i;
}

// The frames (from the first sounding one) at which the note changes to
// another sounding note, and the notes in order.
void changes(const std::vector<int> &notes, size_t from, size_t count, std::vector<size_t> &at,
             std::vector<int> &sequence) {
    int last = silent;
    for (size_t i = from; i < from + count && i < notes.size(); ++i) {
        if (notes[i] == silent || notes[i] == last) continue;
        at.push_back(i - from);
        sequence.push_back(notes[i]);
        last = notes[i];
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DOSBOX.raw LINUX.wav SECONDS\n", argv[0]);
        return 2;
    }
    Recording dos, linux_render;
    if (!load(argv[1], true, dos) || !load(argv[2], false, linux_render)) return 2;
    const size_t frames = static_cast<size_t>(std::atof(argv[3]) / frame_seconds);

    std::vector<int> dos_notes = frame_notes(dos), linux_notes = frame_notes(linux_render);
    size_t dos_start = first_sounding(dos_notes), linux_start = first_sounding(linux_notes);
    if (dos_start == dos_notes.size() || linux_start == linux_notes.size()) {
        std::printf("FAIL: a recording is silent (DOSBox %zu frames, Linux %zu)\n",
                    dos_notes.size(), linux_notes.size());
        return 1;
    }

    std::vector<size_t> dos_at, linux_at;
    std::vector<int> dos_sequence, linux_sequence;
    changes(dos_notes, dos_start, frames, dos_at, dos_sequence);
    changes(linux_notes, linux_start, frames, linux_at, linux_sequence);
    for (int pass = 0; pass < 2; ++pass) {
        std::printf("%s notes (frame of 10 ms: note):", pass ? "Linux " : "DOSBox");
        const std::vector<size_t> &at = pass ? linux_at : dos_at;
        const std::vector<int> &sequence = pass ? linux_sequence : dos_sequence;
        for (size_t i = 0; i < at.size(); ++i)
            std::printf(" %zu:%d", at[i], sequence[i]);
        std::printf("\n");
    }

    int failures = 0;
    // Frame by frame over the song, where both sound.
    size_t both = 0, agree = 0;
    for (size_t i = 0; i < frames; ++i) {
        if (dos_start + i >= dos_notes.size() || linux_start + i >= linux_notes.size()) break;
        int a = dos_notes[dos_start + i], b = linux_notes[linux_start + i];
        if (a == silent || b == silent) continue;
        ++both;
        if (a == b) ++agree;
    }
    std::printf("frames sounding in both: %zu of %zu, the same note in %zu\n", both, frames, agree);
    if (both < frames * 9 / 10 || agree < both * 9 / 10) {
        std::printf("FAIL: the notes differ frame by frame\n");
        ++failures;
    }
    if (dos_sequence != linux_sequence) {
        std::printf("FAIL: the notes differ in order\n");
        ++failures;
    } else {
        for (size_t i = 0; i < dos_at.size(); ++i) {
            long d = static_cast<long>(dos_at[i]) - static_cast<long>(linux_at[i]);
            if (d < -3 || d > 3) {
                std::printf("FAIL: note %zu starts %ld ms apart\n", i + 1, d * 10);
                ++failures;
            }
        }
    }
    return failures ? 1 : 0;
}

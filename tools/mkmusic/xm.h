// A small writer of FastTracker 2 extended modules (XM 1.04) with 16-bit samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace xm {

constexpr uint8_t KEY_OFF = 97;

struct cell {
    uint8_t note = 0;        // 1..96 (1 = C-0, 49 = C-4), 97 key off
    uint8_t instrument = 0;  // 1-based
    uint8_t volume = 0;      // volume column: 0x10 + 0..64 sets the volume
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct pattern {
    int rows;
    int channels;
    std::vector<cell> cells;  // row-major
    pattern(int r, int c) : rows(r), channels(c), cells(static_cast<size_t>(r) * c) {}
    cell& at(int row, int channel) { return cells[static_cast<size_t>(row) * channels + channel]; }
};

struct envelope {
    std::vector<std::pair<uint16_t, uint16_t>> points;  // (tick, value 0..64)
    int sustain = -1;                                  // point index, or -1
};

// One sample of an instrument, 16-bit.
struct sample {
    std::vector<int16_t> data;
    uint32_t loop_start = 0, loop_length = 0;  // in samples; length 0 = no loop
    uint8_t volume = 64;
    uint8_t panning = 128;
    int8_t relative_note = 0, finetune = 0;
};

struct instrument {
    std::string name;
    std::vector<sample> samples;     // at least one
    std::vector<uint8_t> key_map;    // sample index for each of the 96 notes; empty = sample 0 for every note
    envelope volume_envelope;
    envelope panning_envelope;       // values 0..64, 32 = the channel's panning
    uint16_t fadeout = 0;
    uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
};

struct module {
    std::string name, tracker;
    int channels = 0;
    int speed = 6, bpm = 125;
    std::vector<uint8_t> orders;
    std::vector<pattern> patterns;
    std::vector<instrument> instruments;
};

// The module as file bytes.
std::vector<uint8_t> write(const module& m);

// The relative note and finetune that make a sample recorded at sample_rate, whose content sounds at
// pitch_hz, sound at its true pitch for every note.
void tune(sample& smp, double sample_rate, double pitch_hz);

} // namespace xm

/*
 * Turns an in-memory module into the bytes of a FastTracker 2 XM file and works out sample tuning.
 * write emits, in order, the song header with a 256-entry order table, each pattern packed cell by
 * cell, then each instrument's header followed by all its sample headers and then all its
 * delta-coded sample data. Every multi-byte value goes out little-endian through put16 and put32.
 * tune stands apart: it only sets two fields of a sample, which write later copies into the sample
 * header.
 */
#include "xm.h"

#include <cmath>

namespace xm {
namespace {

void put8(std::vector<uint8_t>& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
void put16(std::vector<uint8_t>& b, uint32_t v)
{
    put8(b, v);
    put8(b, v >> 8);
}
// Low half first, so 0x12345678 is written as 78 56 34 12.
void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Writes exactly n bytes: a longer string is cut at n, and a shorter one is padded with spaces.
void text(std::vector<uint8_t>& b, const std::string& s, size_t n)
{
    for (size_t i = 0; i < n; ++i) b.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : ' ');
}

} // namespace

void tune(sample& smp, double sample_rate, double pitch_hz)
{
    // Note 49 (C-4) plays a sample at 8363 Hz * 2^((relative + finetune/128) / 12); it should sound at C-4.
    double c4 = 440.0 * std::pow(2.0, -9.0 / 12.0);
    // A sample recorded at 44100 Hz whose content sounds at 523.25 Hz (C-5) must be played at
    // 22050 Hz to sound as C-4.
    double wanted_rate = sample_rate * c4 / pitch_hz;
    double semis = 12.0 * std::log2(wanted_rate / 8363.0);
    // For 44100 Hz content at C-4, semis = 12*log2(44100/8363), about 28.79, so rel is 29 and fine
    // is round(-0.215*128), which is -28.
    int rel = static_cast<int>(std::lround(semis));
    int fine = static_cast<int>(std::lround((semis - rel) * 128.0));
    // Because rel is the rounded value, the remainder lies within half a semitone, so fine stays
    // within -64..64 before these clamps.
    if (fine > 127) fine = 127;
    if (fine < -128) fine = -128;
    smp.relative_note = static_cast<int8_t>(rel);
    smp.finetune = static_cast<int8_t>(fine);
}

std::vector<uint8_t> write(const module& m)
{
    std::vector<uint8_t> b;
    text(b, "Extended Module: ", 17);
    text(b, m.name, 20);
    put8(b, 0x1A);
    text(b, m.tracker, 20);
    put16(b, 0x0104);
    // Header size counted from this field: eight 16-bit fields plus the 256-byte order table, plus
    // these 4 bytes, is 276.
    put32(b, 276);
    put16(b, static_cast<uint32_t>(m.orders.size()));
    put16(b, 0);
    put16(b, static_cast<uint32_t>(m.channels));
    put16(b, static_cast<uint32_t>(m.patterns.size()));
    put16(b, static_cast<uint32_t>(m.instruments.size()));
    put16(b, 1);  // linear frequency table
    put16(b, static_cast<uint32_t>(m.speed));
    put16(b, static_cast<uint32_t>(m.bpm));
    for (size_t i = 0; i < 256; ++i) put8(b, i < m.orders.size() ? m.orders[i] : 0);

    for (const pattern& p : m.patterns) {
        std::vector<uint8_t> data;
        for (const cell& c : p.cells) {
            // The high bit marks a packed cell, and each low bit says which field follows. An
            // empty cell is the single byte 0x80, and a lone C-4 becomes 0x81, 49.
            uint8_t mask = 0x80 | (c.note ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volume ? 4 : 0) |
                           (c.effect ? 8 : 0) | (c.param ? 16 : 0);
            put8(data, mask);
            if (c.note) put8(data, c.note);
            if (c.instrument) put8(data, c.instrument);
            if (c.volume) put8(data, c.volume);
            if (c.effect) put8(data, c.effect);
            if (c.param) put8(data, c.param);
        }
        // Pattern header length: this field, a packing byte, the row count and the data size add
        // up to 9 bytes.
        put32(b, 9);
        put8(b, 0);
        put16(b, static_cast<uint32_t>(p.rows));
        put16(b, static_cast<uint32_t>(data.size()));
        b.insert(b.end(), data.begin(), data.end());
    }

    auto envelope_points = [&](const envelope& e) {
        for (size_t i = 0; i < 12; ++i) {
            put16(b, i < e.points.size() ? e.points[i].first : 0);
            put16(b, i < e.points.size() ? e.points[i].second : 0);
        }
    };
    auto envelope_flags = [](const envelope& e) -> uint32_t {
        // Bit 1 turns the envelope on; bit 2 adds sustain.
        return e.points.empty() ? 0 : (1 | (e.sustain >= 0 ? 2 : 0));
    };
    for (const instrument& ins : m.instruments) {
        put32(b, 263);
        text(b, ins.name, 22);
        put8(b, 0);
        put16(b, static_cast<uint32_t>(ins.samples.size()));
        put32(b, 40);
        for (size_t i = 0; i < 96; ++i) put8(b, i < ins.key_map.size() ? ins.key_map[i] : 0);
        envelope_points(ins.volume_envelope);
        envelope_points(ins.panning_envelope);
        put8(b, static_cast<uint32_t>(ins.volume_envelope.points.size()));
        put8(b, static_cast<uint32_t>(ins.panning_envelope.points.size()));
        put8(b, ins.volume_envelope.sustain < 0 ? 0 : static_cast<uint32_t>(ins.volume_envelope.sustain));
        put8(b, 0);
        put8(b, 0);
        put8(b, ins.panning_envelope.sustain < 0 ? 0 : static_cast<uint32_t>(ins.panning_envelope.sustain));
        put8(b, 0);
        put8(b, 0);
        put8(b, envelope_flags(ins.volume_envelope));
        put8(b, envelope_flags(ins.panning_envelope));
        put8(b, ins.vibrato_type);
        put8(b, ins.vibrato_sweep);
        put8(b, ins.vibrato_depth);
        put8(b, ins.vibrato_rate);
        put16(b, ins.fadeout);
        put16(b, 0);
        for (int i = 0; i < 20; ++i) put8(b, 0);  // the rest of the 263-byte header

        for (const sample& s : ins.samples) {
            uint32_t length = static_cast<uint32_t>(s.data.size());
            // XM stores lengths and loop points in bytes, so each 16-bit sample count is doubled.
            put32(b, length * 2);
            put32(b, s.loop_start * 2);
            put32(b, s.loop_length * 2);
            put8(b, s.volume);
            put8(b, static_cast<uint8_t>(s.finetune));
            // Bit 0x10 marks 16-bit data, and bit 1 adds a forward loop only when a loop length is
            // set.
            put8(b, (s.loop_length ? 1 : 0) | 0x10);
            put8(b, s.panning);
            put8(b, static_cast<uint8_t>(s.relative_note));
            put8(b, 0);
            text(b, ins.name, 22);
        }
        for (const sample& s : ins.samples) {
            int16_t last = 0;
            for (int16_t v : s.data) {
                // Each value is stored as the difference from the previous one and wraps in 16
                // bits, so 100 followed by 90 is written as 100 and then -10.
                put16(b, static_cast<uint16_t>(static_cast<int16_t>(v - last)));
                last = v;
            }
        }
    }
    return b;
}

} // namespace xm

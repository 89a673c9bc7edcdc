/*
 * Keeps animation keys in a doubly linked list whose first key's prev and last key's next point to
 * the key itself. spline_create starts the list with one key at time 0. spline_add_key links new
 * keys in, and spline_eval interpolates between keys into the track's value array. spline_load
 * builds a track from a text file of tokens through the same two calls and discards it unless
 * parsing ends cleanly on the marker 666.
 */
#include "math/spline.h"

#include <cstring>

#include "common/memory.h"
#include "io/io.h"
#include "math/tokenizer.h"

namespace {

// Zeroed, so tension, bias, continuity and all values start at 0.
spline_key* new_key(float t)
{
    spline_key* k = static_cast<spline_key*>(mem_get(sizeof(spline_key)));
    if (!k) return nullptr;
    std::memset(k, 0, sizeof *k);
    k->time = t;
    return k;
}

// Copies only the track's channel count of floats.
void copy_values(spline_track* track, const spline_key* k)
{
    std::memcpy(track->value, k->value, sizeof(float) * static_cast<size_t>(track->channels));
}

} // namespace

spline_track* spline_create(int channels)
{
    if (channels < 1 || channels > SPLINE_MAX_CHANNELS) return nullptr;
    spline_track* track = static_cast<spline_track*>(mem_get(sizeof(spline_track)));
    if (!track) return nullptr;
    spline_key* k = new_key(0.0f);
    if (!k) {
        mem_release(track);
        return nullptr;
    }
    // A lone key links to itself both ways, which marks it as both first and last.
    k->prev = k->next = k;
    std::memset(track, 0, sizeof *track);
    track->channels = channels;
    track->key_count = 1;
    track->first = k;
    return track;
}

void spline_release(spline_track* track)
{
    if (!track) return;
    spline_key* k = track->first;
    // The count bounds the walk, and the self-linked last key ends it early.
    for (int i = 0; i < track->key_count && k; ++i) {
        spline_key* next = k->next == k ? nullptr : k->next;
        mem_release(k);
        k = next;
    }
    mem_release(track);
}

spline_key* spline_add_key(spline_track* track, float t)
{
    spline_key* at = track->first;
    while (t > at->time && at->next != at) at = at->next;
    if (at->time == t) return at;
    spline_key* k = new_key(t);
    if (!k) return nullptr;
    k->prev = at;
    if (at->next == at) {
        k->next = k;
    } else {
        k->next = at->next;
        at->next->prev = k;
    }
    at->next = k;
    ++track->key_count;
    if (t > track->end_time) track->end_time = t;
    return k;
}

int spline_eval(spline_track* track, float t)
{
    // With one key, or before time 0, the first key's values are used unchanged.
    if (track->key_count == 1 || t < 0.0f) {
        copy_values(track, track->first);
        return 1;
    }
    if (t > track->end_time) {
        const spline_key* last = track->first;
        // Steps key_count - 1 links from the first key to reach the list's last key.
        for (int i = 1; i < track->key_count; ++i) last = last->next;
        copy_values(track, last);
        return 1;
    }
    const spline_key* k1 = track->first;
    while (k1->next != k1 && t > k1->next->time) k1 = k1->next;
    const spline_key* k2 = k1->next;
    const spline_key* k0 = k1->prev;
    const spline_key* k3 = k2->next;
    float d = k2->time - k1->time;
    // Also catches a NaN difference, and the case where k1 is the last key, so that k2 is k1.
    if (!(d > 0.0f)) {  // keys out of order or repeated: no segment to interpolate over
        copy_values(track, k1);
        return 1;
    }
    // Single-precision results at the points where they are rounded; the sums in between in double.
    float s = static_cast<float>((static_cast<double>(t) - k1->time) / d);
    double s2 = static_cast<double>(s) * s, s3 = s2 * s;
    // Hermite basis weights. For example, s = 0.5 gives h1 = 0.5, h2 = 0.5, h3 = 0.125 and h4 =
    // -0.125.
    float h1 = static_cast<float>(2 * s3 - 3 * s2 + 1);
    float h2 = static_cast<float>(3 * s2 - 2 * s3);
    float h3 = static_cast<float>(s3 - 2 * s2 + s);
    float h4 = static_cast<float>(s3 - s2);
    auto factor = [](double a, double b, double c) { return static_cast<float>(a * b * c); };
    float ka = factor(1.0 - k1->tension, 1.0 + k1->bias, 1.0 + k1->continuity);
    float kb = factor(1.0 - k1->tension, 1.0 - k1->bias, 1.0 - k1->continuity);
    float kc = factor(1.0 - k2->tension, 1.0 + k2->bias, 1.0 - k2->continuity);
    float kd = factor(1.0 - k2->tension, 1.0 - k2->bias, 1.0 + k2->continuity);
    // When k0 is k1 (the first segment) this ratio is d / d = 1. The same holds for f2 when k3 is
    // k2.
    float f1 = static_cast<float>(d / (static_cast<double>(k2->time) - k0->time));
    float f2 = static_cast<float>(d / (static_cast<double>(k3->time) - k1->time));
    for (int i = 0; i < track->channels; ++i) {
        double p0 = k0->value[i], p1 = k1->value[i], p2 = k2->value[i], p3 = k3->value[i];
        double g1 = f1 * (ka * (p1 - p0) + kb * (p2 - p1));
        double g2 = f2 * (kc * (p2 - p1) + kd * (p3 - p2));
        track->value[i] = static_cast<float>(h1 * p1 + h2 * p2 + h3 * g1 + h4 * g2);
    }
    return 1;
}

spline_track* spline_load(const char* name)
{
    uint8_t* text = io_load(name, nullptr);
    if (!text) return nullptr;
    tok_cursor* c = tok_open(reinterpret_cast<const char*>(text));
    if (!c) {
        mem_release(text);
        return nullptr;
    }
    spline_track* track = nullptr;
    // The first integer is read and ignored.
    tok_int(c);
    int keys = tok_int(c);
    int channels = tok_int(c);
    // A bad channel count makes spline_create return null, so the load fails.
    spline_track* built = c->failed ? nullptr : spline_create(channels);
    bool ok = built != nullptr;
    for (int k = 0; ok && k < keys; ++k) {
        float t = tok_float(c);
        // Each key is a time, then tension, bias and continuity, then two floats that are ignored,
        // then one value per channel.
        float tension = tok_float(c), bias = tok_float(c), continuity = tok_float(c);
        tok_float(c);
        tok_float(c);
        // A key at time 0 is the one spline_create made, so its fields are filled rather than a
        // new key added.
        spline_key* key = c->failed ? nullptr : spline_add_key(built, t);
        ok = key != nullptr;
        if (!ok) break;
        key->tension = tension;
        key->bias = bias;
        key->continuity = continuity;
        for (int i = 0; i < channels; ++i) key->value[i] = tok_float(c);
        ok = !c->failed;
    }
    // The track is kept only if the marker 666 follows the last key and no token failed. Otherwise
    // spline_release frees the partial track, or does nothing when it is null.
    if (ok && tok_int(c) == 666 && !c->failed) track = built;
    if (!track) spline_release(built);
    tok_close(c);
    mem_release(text);
    return track;
}

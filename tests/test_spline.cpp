#include <gtest/gtest.h>

#include <memory>

#include "fixtures.h"
#include "io/io.h"
#include "math/spline.h"

namespace {

// A track, released when it goes out of scope.
using track = std::unique_ptr<spline_track, decltype(&spline_release)>;

track track_of(const std::vector<sp_key>& keys, int channels = 1)
{
    track t(spline_create(channels), spline_release);
    for (const sp_key& k : keys) {
        spline_key* key = spline_add_key(t.get(), k.time);
        key->tension = k.tension;
        key->bias = k.bias;
        key->continuity = k.continuity;
        for (size_t i = 0; i < k.values.size(); ++i) key->value[i] = k.values[i];
    }
    return t;
}

float at(const track& t, float time)
{
    spline_eval(t.get(), time);
    return t->value[0];
}

track load_text(const std::string& text)
{
    iodm_current();
    iodm_select("stdio");
    return track(spline_load(fixture_file(fixture_dir(), "t.sp", as_bytes(text)).c_str()), spline_release);
}

} // namespace

TEST(Spline, CreateAndKeys)
{
    EXPECT_EQ(spline_create(0), nullptr);
    EXPECT_EQ(spline_create(33), nullptr);
    track t(spline_create(32), spline_release);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->key_count, 1);
    EXPECT_EQ(t->first->prev, t->first);
    EXPECT_EQ(t->first->next, t->first);
    for (float time : {-1.0f, 0.0f, 3.0f}) EXPECT_EQ(at(t, time), 0.0f);  // only the zero key
    spline_key* k = spline_add_key(t.get(), 2.0f);
    EXPECT_EQ(spline_add_key(t.get(), 2.0f), k);
    EXPECT_EQ(spline_add_key(t.get(), 0.0f), t->first);
    EXPECT_EQ(t->key_count, 2);
    spline_key* last = spline_add_key(t.get(), 5.0f);
    EXPECT_EQ(k->next, last);
    EXPECT_EQ(last->prev, k);
    EXPECT_EQ(last->next, last);
    EXPECT_EQ(t->end_time, 5.0f);
    EXPECT_EQ(t->key_count, 3);
}

TEST(Spline, Evaluation)
{
    // Two keys: exactly the straight line between them.
    track line = track_of({{0, 0, 0, 0, {2}}, {4, 0, 0, 0, {10}}});
    for (float s : {0.0f, 0.25f, 0.5f, 1.0f}) EXPECT_FLOAT_EQ(at(line, 4 * s), 2 + s * 8) << s;
    EXPECT_EQ(at(line, 9), 10.0f);  // past the end: the last key
    EXPECT_EQ(at(line, -1), 2.0f);  // before the start: the first key

    // A first key at 10 evaluated at 5: between the zero key at 0 and it.
    track late = track_of({{10, 0, 0, 0, {8}}});
    EXPECT_FLOAT_EQ(at(late, 5), 4.0f);

    // Evenly spaced keys with zero shape parameters form a Catmull-Rom spline.
    std::vector<float> p = {0, 3, 1, 4, 2};
    std::vector<sp_key> keys;
    for (size_t i = 0; i < p.size(); ++i) keys.push_back({static_cast<float>(i), 0, 0, 0, {p[i]}});
    track cr = track_of(keys);
    for (int seg = 0; seg < 4; ++seg)
        for (float s : {0.0f, 0.3f, 0.5f, 0.9f, 1.0f}) {
            float p0 = p[seg > 0 ? seg - 1 : 0], p1 = p[seg], p2 = p[seg + 1], p3 = p[seg + 2 < 5 ? seg + 2 : 4];
            double m1 = seg > 0 ? (p2 - p0) / 2.0 : (p2 - p1) / 1.0;  // end tangents: duplicated key, factor 1
            double m2 = seg + 2 < 5 ? (p3 - p1) / 2.0 : (p2 - p1) / 1.0;
            double expected = (2 * s * s * s - 3 * s * s + 1) * p1 + (s * s * s - 2 * s * s + s) * m1 +
                              (-2 * s * s * s + 3 * s * s) * p2 + (s * s * s - s * s) * m2;
            EXPECT_NEAR(at(cr, seg + s), expected, 1e-5) << seg << " " << s;
        }
    for (size_t i = 0; i < p.size(); ++i) EXPECT_FLOAT_EQ(at(cr, static_cast<float>(i)), p[i]);

    // The incoming tangent pairs (1 + B)(1 - C) with the segment before the key: bias alone at K2 then
    // weights that segment and changes the curve; continuity with the opposite sign does the same.
    track biased = track_of({{0, 0, 0, 0, {0}}, {1, 0, 0, 0, {0}}, {2, 0, 1, 0, {1}}, {3, 0, 0, 0, {5}}});
    track plain = track_of({{0, 0, 0, 0, {0}}, {1, 0, 0, 0, {0}}, {2, 0, 0, 0, {1}}, {3, 0, 0, 0, {5}}});
    // At K2 with B = 1: kc = 2, kd = 0, so g2 = f2 * 2 * (P2 - P1) = 1 * 2 * 1 = 2 with f2 = 1/2 * ... (t3 - t1 = 2).
    float s = 0.5f;
    double g1 = 0.5 * (0 + 1);  // f1 = 1/2, ka = kb = 1
    double g2 = 0.5 * (2 * 1 + 0 * 4);
    double expected = 0.5 * 0 + 0.5 * 1 + (s * s * s - 2 * s * s + s) * g1 + (s * s * s - s * s) * g2;
    EXPECT_NEAR(at(biased, 1.5f), expected, 1e-6);
    EXPECT_NE(at(biased, 1.5f), at(plain, 1.5f));
}

TEST(Spline, Load)
{
    track t = load_text(sp_text(2, {{0, 0, 0, 0, {1, 2}}, {2, 0, 0, 0, {3, 6}}}));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->channels, 2);
    EXPECT_EQ(t->key_count, 2);  // the file's key at 0 filled the initial key
    spline_eval(t.get(), 1);
    EXPECT_FLOAT_EQ(t->value[0], 2);
    EXPECT_FLOAT_EQ(t->value[1], 4);
    EXPECT_NE(load_text("1 0 3 666"), nullptr);  // no keys: the marker follows the channel count
    EXPECT_NE(load_text("1 1 1  1,5 0 0 0 0 0 7  666"), nullptr);  // decimal commas

    EXPECT_EQ(load_text(sp_text(1, {{1, 0, 0, 0, {1}}}, 665)), nullptr);
    EXPECT_EQ(load_text("1 1 33 0 0 0 0 0 0 666"), nullptr);  // 33 channels, refused before any key
    EXPECT_EQ(spline_load("/nonexistent.sp"), nullptr);
}

TEST(Spline, TruncatedFileIsAFatalParseError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string path = fixture_file(fixture_dir(), "cut.sp", as_bytes("1 1000000000 2 0 0 0 0 0 0 1"));
    EXPECT_EXIT(
        {
            iodm_current();
            iodm_select("stdio");
            spline_load(path.c_str());
        },
        ::testing::ExitedWithCode(255), "Parse error: Unexpected end of file\\.");
}

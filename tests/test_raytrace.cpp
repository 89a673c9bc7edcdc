#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "common/memory.h"
#include "io/io.h"
#include "math/tokenizer.h"
#include "raytrace/rrm.h"
#include "raytrace/tracer.h"
#include "scene.h"

namespace {

struct scene_release {
    void operator()(rrm_scene* s) const { rrm_release(s); }
};
using scene_ptr = std::unique_ptr<rrm_scene, scene_release>;

std::string scene_file(const std::string& text) { return fixture_file(fixture_dir(), "scene.rrm", as_bytes(text)); }

scene_ptr load(const std::string& text)
{
    iodm_current();
    iodm_select("stdio");
    return scene_ptr(rrm_load(scene_file(text).c_str()));
}

std::vector<rrm_object*> items(const rrm_node* n)
{
    std::vector<rrm_object*> v;
    for (; n; n = n->next) v.push_back(n->item);
    return v;
}

constexpr size_t image_size = 80 * 40;
constexpr size_t centre = 20 * 80 + 40;  // the pixel whose ray runs straight along the view direction

std::vector<uint32_t> render(const rrm_scene* s)
{
    std::vector<uint32_t> image(image_size, 0xDEADBEEF);
    rt_render(s->camera, s, image.data(), image.size());
    return image;
}

void expect_vec(vec3 v, float x, float y, float z, const std::string& what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance) << what;
    EXPECT_NEAR(v.y, y, tolerance) << what;
    EXPECT_NEAR(v.z, z, tolerance) << what;
}

std::string first_fatal;
void record_fatal(const char* message)
{
    if (first_fatal.empty()) first_fatal = message;
}

} // namespace

// ---- the parser ----

TEST(Rrm, ReadsEverySectionAndProperty)
{
    scene_ptr s = load(
        "__RRM__\n"
        "AMBIENT 0,25\n"
        "bgcolor 10 -20 70000\n"
        "light { type spot type omni type laser position 1 2 3 color 255 128 70000 intensity 2 falloff 0,5 }\n"
        "light { position 4 5 6 }\n"
        "object { type sphere radius 2 color 1 2 3 diffuse 0,5 specular 0.25 reflection 0,75 n_value 9 id 7 }\n"
        "object { TYPE plane normal 0 2 0 position 0 -1 0 }\n"
        "object { type cylinder direction 0 0 3 radius 1,5 length 12 }\n"
        "camera { width 40 height 20 zoom 100\n"
        "  anim { infoch 6 keynum 2 key 0 1 2 3 4 5 6 0 0 0 key 4 7 8 9 10 11 12 0,5 -0,5 0,25 scale 1 1 1 } }\n"
        "end\n");  // a last unknown word ends the sections without error
    ASSERT_TRUE(s) << rrm_error_text();
    EXPECT_EQ(s->ambient, 0.25f);
    EXPECT_EQ(s->bgcolor[1], -20);
    EXPECT_EQ(s->bgcolor[2], 4464);  // 70000 cut to 16 bits

    auto lights = items(s->lights);  // newest first
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0]->position.x, 4.0f);
    const rrm_object* l = lights[1];
    EXPECT_EQ(l->kind, RRM_LIGHT);
    EXPECT_EQ(l->light_type, RRM_SPOT | RRM_OMNI);
    expect_vec(l->position, 1, 2, 3, "light");
    EXPECT_EQ(l->color[1], 128);
    EXPECT_EQ(l->color[2], 4464);
    EXPECT_EQ(l->intensity, 2.0f);
    EXPECT_EQ(l->falloff, 0.5f);

    auto objects = items(s->objects);
    ASSERT_EQ(objects.size(), 3u);
    const rrm_object *cylinder = objects[0], *plane = objects[1], *sphere = objects[2];
    EXPECT_EQ(sphere->kind, RRM_SPHERE);
    EXPECT_EQ(sphere->intersect, sphere_intersect);
    EXPECT_EQ(sphere->sphere_radius, 2.0f);
    EXPECT_EQ(sphere->sphere_radius_sq, 4.0f);
    EXPECT_EQ(sphere->cyl_radius, 2.0f);
    EXPECT_EQ(sphere->cyl_radius_sq, 4.0f);
    EXPECT_EQ(sphere->color[2], 3);
    EXPECT_EQ(sphere->diffuse, 0.5f);
    EXPECT_EQ(sphere->specular, 0.25f);
    EXPECT_EQ(sphere->reflection, 0.75f);
    EXPECT_EQ(sphere->n_value, 9);
    EXPECT_EQ(sphere->id, 7);
    EXPECT_EQ(plane->kind, RRM_PLANE);
    EXPECT_EQ(plane->hit, plane_hit);
    expect_vec(plane->normal, 0, 1, 0, "normal");
    expect_vec(plane->back_normal, 0, -1, 0, "back normal");
    EXPECT_EQ(cylinder->kind, RRM_CYLINDER);
    expect_vec(cylinder->direction, 0, 0, 1, "direction");
    EXPECT_EQ(cylinder->cyl_radius_sq, 2.25f);
    EXPECT_EQ(cylinder->length, 12.0f);

    const rrm_camera* cam = s->camera;
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->width, 40.0f);
    EXPECT_EQ(cam->zoom, 100.0f);
    expect_vec(cam->corner, -20, 10, 100, "camera set up with its own sizes");
    ASSERT_NE(cam->track, nullptr);
    EXPECT_EQ(cam->track->channels, 6);
    EXPECT_EQ(cam->track->key_count, 2);
    const spline_key* k = cam->track->first->next;
    EXPECT_EQ(k->time, 4.0f);
    EXPECT_EQ(k->value[5], 12.0f);  // channel values come before the shape parameters
    EXPECT_EQ(k->tension, 0.5f);
    EXPECT_EQ(k->bias, -0.5f);
    EXPECT_EQ(k->continuity, 0.25f);
}

TEST(Rrm, LaterCameraAndAnimReplaceEarlierOnes)
{
    scene_ptr s = load("__rrm__ camera { width 10 anim { infoch 6 } } "
                       "camera { anim { infoch 6 key 1 0 0 0 0 0 0 0 0 0 } anim { infoch 3 } }");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->camera->width, 80.0f);
    ASSERT_NE(s->camera->track, nullptr);
    EXPECT_EQ(s->camera->track->channels, 3);
    EXPECT_EQ(s->camera->track->key_count, 1);
}

TEST(Rrm, MissingFileEmptySceneAndTheCodeThatStays)
{
    EXPECT_EQ(rrm_load("/nonexistent/scene.rrm"), nullptr);
    EXPECT_EQ(rrm_error(), RRM_NO_FILE);
    EXPECT_STREQ(rrm_error_text(), "[RRM] Unable to open file");
    scene_ptr s = load("__rrm__");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->camera, nullptr);
    EXPECT_EQ(s->lights, nullptr);
    EXPECT_EQ(s->objects, nullptr);
    EXPECT_STREQ(rrm_error_text(), "[RRM] Unable to open file");  // a good load keeps the last failure's code
}

TEST(Rrm, VerboseTrace)
{
    rrm_set_verbose(1);
    ::testing::internal::CaptureStdout();
    scene_ptr s = load("__rrm__ camera { width 80 zoom 2 anim { infoch 6 } } light { position 1 2 3 } "
                       "object { type sphere position 1 2 3 color 1 2 3 diffuse 1 specular 1 reflection 0 "
                       "n_value 3 radius 2 id 4 }");
    std::string out = ::testing::internal::GetCapturedStdout();
    rrm_set_verbose(0);
    ASSERT_TRUE(s);
    EXPECT_EQ(out, "Camera - Loading!\n   Width: 80.000\n   Zoom\n  ANIM - loading!\n   ANIM - done!\n"
                   "   Adding to scene\nCamera - Done!\n"
                   "Object - Loading!\n  Pos\n  col\n  diffues\n  specular\n  reflection\n  n_value\n  radius\n"
                   "Object - Done!\n");
}

namespace {

struct parse_failure {
    const char* name;
    std::string text;
    std::string error;
    const char* printed;
};

const std::string brace_message = "[PARSE] Expected '}' but found '";

const parse_failure parse_failures[] = {
    {"unknown_word_in_block", "__rrm__ light { colour 1 2 3 }", "[RRM] [PARSE] Expected '}' but found 'colour'.", ""},
    {"unknown_word_in_anim_block", "__rrm__ camera { anim { infoch 6 frame 3 } }",
     "[RRM] [PARSE] Expected '}' but found 'frame'.", ""},
    {"unknown_word_after_good_sections", "__rrm__ light { } object { type plane } camera { fov 60 }",
     "[RRM] [PARSE] Expected '}' but found 'fov'.", ""},
    {"missing_closing_brace_at_the_end", "__rrm__ object { type sphere radius 2",
     "[RRM] [PARSE] Expected '}' but found ''.", ""},
    {"bad_object_type", "__rrm__ object { type cube }", "[RRM] [PARSE] Bad or no objecttype", ""},
    {"object_without_type", "__rrm__ object { radius 2 }", "[RRM] [PARSE] Bad or no objecttype", ""},
    {"token_after_the_last_section", "__rrm__ ambient 1 end more", "[RRM] [PARSE] Expecting end of file.",
     "tok: more\n"},
    {"key_without_a_track", "__rrm__ object { type sphere anim { key 0 1 2 3 0 0 0 } }",
     "[RRM] [PARSE] Key without a track (no infoch before it).", ""},
    {"key_in_a_block_without_infoch", "__rrm__ light { anim { infoch 6 } anim { key 0 1 2 3 4 5 6 0 0 0 } }",
     "[RRM] [PARSE] Key without a track (no infoch before it).", ""},
    {"channel_count_out_of_range", "__rrm__ light { anim { infoch 33 } }",
     "[RRM] [PARSE] Bad channel count 33 in anim block.", ""},
    {"no_channels", "__rrm__ object { type sphere anim { infoch 0 key 0 0 0 0 } }",
     "[RRM] [PARSE] Bad channel count 0 in anim block.", ""},
    // The longest word (255 characters) does not fit the message buffer: the message is cut, not overrun.
    {"long_word", "__rrm__ light { " + std::string(300, 'w') + " }",
     "[RRM] " + brace_message + std::string(255 - brace_message.size(), 'w'), ""},
};

void PrintTo(const parse_failure& f, std::ostream* os) { *os << f.name; }

class RrmParseFailure : public ::testing::TestWithParam<parse_failure> {};

} // namespace

TEST_P(RrmParseFailure, FailsWithItsText)
{
    const parse_failure& f = GetParam();
    std::string path = scene_file(f.text);
    iodm_current();
    iodm_select("stdio");
    ::testing::internal::CaptureStdout();
    rrm_scene* s = rrm_load(path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), f.printed);
    EXPECT_EQ(s, nullptr);
    rrm_release(s);
    EXPECT_EQ(rrm_error(), RRM_PARSE);
    EXPECT_EQ(rrm_error_text(), f.error);
}

INSTANTIATE_TEST_SUITE_P(Rrm, RrmParseFailure, ::testing::ValuesIn(parse_failures),
                         [](const auto& info) { return std::string(info.param.name); });

// Tokenizer errors end the process; where the fatal hook returns instead, the load fails and frees what it made.
TEST(Rrm, TokenizerErrorsGoThroughTheFatalHook)
{
    struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"__rrm_ camera { }", "Parse error: Expected '__rrm__', but found '__rrm_'.\n"},
        {"__rrm__ light position 1 2 3", "Parse error: Expected '{', but found 'position'.\n"},
        {"__rrm__ ambient x", "Parse error: Malformed float.\n"},
        {"__rrm__ object { type sphere n_value 1.5 }", "Parse error: Malformed integer.\n"},
        {"__rrm__ object { type sphere position 1 2", "Parse error: Unexpected end of file.\n"},
        {"__rrm__ light { anim { infoch 6 key 0 1 2", "Parse error: Unexpected end of file.\n"},
        {"__rrm__ object { type", "Parse error: Unexpected end of file.\n"},
    };
    tok_set_fatal_hook(record_fatal);
    for (auto& c : cases) {
        first_fatal.clear();
        scene_ptr s = load(c.text);
        EXPECT_FALSE(s) << c.text;
        EXPECT_EQ(first_fatal, c.message) << c.text;
        EXPECT_EQ(rrm_error(), RRM_PARSE) << c.text;
    }
    tok_set_fatal_hook(nullptr);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string path = scene_file("__rrm__ camera { zoom far }");
    EXPECT_EXIT(
        {
            iodm_current();
            iodm_select("stdio");
            rrm_load(path.c_str());
        },
        ::testing::ExitedWithCode(255), "Parse error: Malformed float\\.");
}

// Every allocation of a load failing in turn: each failed load reports it and frees what it had made (the
// leak checker of the sanitizer build watches), until the load has all it needs.
TEST(Rrm, RunningOutOfMemoryAnywhere)
{
    std::string path = scene_file(
        "__rrm__ camera { anim { infoch 6 key 0 0 0 0 0 0 1 0 0 0 key 2 1 0 0 1 0 1 0 0 0 } } "
        "light { anim { infoch 6 key 1 0 9 0 255 255 255 0 0 0 } } "
        "object { type plane normal 0 1 0 } object { type sphere radius 1 anim { infoch 3 key 3 0 1 0 0 0 0 } }");
    iodm_current();
    iodm_select("stdio");
    int n = 1;
    for (; n < 200; ++n) {
        mem_fail_at(n);
        rrm_scene* s = rrm_load(path.c_str());
        mem_fail_at(0);
        if (s) {
            rrm_release(s);
            break;
        }
        EXPECT_TRUE(rrm_error() == RRM_NO_MEMORY || rrm_error() == RRM_NO_FILE) << n;
    }
    EXPECT_GT(n, 10);  // the scene above needs more than ten blocks
    EXPECT_LT(n, 200);
}

// ---- the tracer ----

TEST(Tracer, CameraRaysAndTurn)
{
    rrm_camera* c = rt_camera_new();
    ASSERT_NE(c, nullptr);
    expect_vec(c->corner, -40, 20, 200, "corner");
    expect_vec(c->right, 1, 0, 0, "right");
    expect_vec(c->down, 0, -1, 0, "down");
    expect_vec(rt_primary_ray(c, 40, 20).direction, 0, 0, 1, "middle ray");
    vec3 top_left = {-40, 20, 200};
    rt_normalize(top_left);
    expect_vec(rt_primary_ray(c, 0, 0).direction, top_left.x, top_left.y, top_left.z, "row 0 is the top");

    rt_camera_turn(c, rt_euler(0, 0, 0));
    expect_vec(c->target, 0, 0, 1, "identity");
    rt_camera_turn(c, rt_euler(0, static_cast<float>(M_PI / 2), 0));
    expect_vec(c->target, 1, 0, 0, "a quarter turn about y", 1e-6f);
    expect_vec(c->right, 0, 0, -1, "set up again", 1e-6f);
    mem_release(c);
}

// Distances and what the hit records, for each shape.
TEST(Tracer, Shapes)
{
    const vec3 o = {0, 0, 0};
    const float h = static_cast<float>(M_SQRT1_2);
    struct {
        const char* what;
        const char* object;
        rt_ray ray;
        float t;  // <= 0: no hit
        vec3 normal;
    } cases[] = {
        {"sphere ahead", "type sphere position 0 0 10 radius 2", {o, {0, 0, 1}}, 8, {0, 0, -1}},
        {"sphere behind", "type sphere position 0 0 10 radius 2", {o, {0, 0, -1}}, -1, {}},
        {"from inside a sphere", "type sphere position 0 0 10 radius 2", {{0, 0, 9}, {0, 0, 1}}, -1, {}},
        {"sphere passed by", "type sphere position 0 0 10 radius 2", {{3, 0, 0}, {0, 0, 1}}, -1, {}},
        {"plane from above", "type plane position 0 -5 0 normal 0 1 0", {o, {0, -1, 0}}, 5, {0, 1, 0}},
        {"plane from below", "type plane position 0 -5 0 normal 0 1 0", {{0, -10, 0}, {0, 1, 0}}, 5, {0, -1, 0}},
        {"plane edge on", "type plane position 0 -5 0 normal 0 1 0", {o, {1, 0, 0}}, -1, {}},
        {"cylinder ahead", "type cylinder position 0 0 10 direction 0 1 0 radius 2", {o, {0, 0, 1}}, 8, {0, 0, -1}},
        {"cylinder is endless upwards", "type cylinder position 0 0 10 direction 0 1 0 radius 2",
         {o, {0, h, h}}, 8 * static_cast<float>(M_SQRT2), {0, 0, -1}},
        {"cylinder along its axis", "type cylinder position 0 0 10 direction 0 1 0 radius 2",
         {{0, 0, 10}, {0, 1, 0}}, -1, {}},
    };
    for (auto& c : cases) {
        scene_ptr s = load(std::string("__rrm__ object { ") + c.object + " }");
        ASSERT_TRUE(s) << c.what;
        rrm_object* obj = s->objects->item;
        float t = obj->intersect(obj, c.ray);
        if (c.t <= 0) {
            EXPECT_LE(t, 0.0f) << c.what;
            continue;
        }
        EXPECT_NEAR(t, c.t, 1e-3f) << c.what;
        obj->hit(obj, c.ray, t);
        expect_vec(obj->hit_normal, c.normal.x, c.normal.y, c.normal.z, c.what);
        const vec3 d = c.ray.direction;
        const vec3 at = rt_add(c.ray.origin, rt_scale(d, c.t));
        expect_vec(obj->hit_point, at.x + c.normal.x * 1e-4f, at.y + c.normal.y * 1e-4f, at.z + c.normal.z * 1e-4f,
                   c.what, 1e-4f);
        const float k = 2 * rt_dot(c.normal, d);
        expect_vec(obj->bounce_dir, d.x - c.normal.x * k, d.y - c.normal.y * k, d.z - c.normal.z * k, c.what);
        EXPECT_EQ(obj->bounce_origin.z, obj->hit_point.z) << c.what;
    }
}

TEST(Tracer, NothingHitIsBlack)
{
    // The background and ambient level are kept in the scene but not drawn.
    scene_ptr s = load("__rrm__ bgcolor 50 60 70 ambient 1 camera { } light { position 0 10 0 color 255 255 255 }");
    ASSERT_TRUE(s);
    EXPECT_EQ(render(s.get()), std::vector<uint32_t>(image_size, 0));
}

// A mirror shows none of its own colour: only what its reflected rays meet, and black where they meet nothing.
TEST(Tracer, FullMirrorShowsOnlyItsReflection)
{
    const std::string mirror = "__rrm__ camera { } light { position 0 0 0 color 0 0 0 } "
                               "object { type sphere position 0 0 50 radius 10 color 255 0 0 diffuse 1 "
                               "specular 1 n_value 2 reflection 1 }";
    scene_ptr alone = load(mirror);
    ASSERT_TRUE(alone);
    EXPECT_EQ(render(alone.get()), std::vector<uint32_t>(image_size, 0));

    // A green ball behind the camera, seen only in the mirror.
    scene_ptr s = load(mirror + " object { type sphere position 0 0 -50 radius 10 color 0 200 0 diffuse 1 }");
    ASSERT_TRUE(s);
    std::vector<uint32_t> image = render(s.get());
    for (uint32_t p : image) ASSERT_EQ(p & 0xFF, 0u);
    EXPECT_GE((image[centre] >> 8) & 0xFF, 199u);
}

// Two shapes at the same distance: the one defined later in the file, first in the list, is seen.
TEST(Tracer, TieGoesToTheLaterObject)
{
    scene_ptr s = load("__rrm__ camera { } light { position 0 0 0 color 0 0 0 } "
                       "object { type sphere position 0 0 50 radius 10 color 200 0 0 diffuse 1 } "
                       "object { type sphere position 0 0 50 radius 10 color 0 200 0 diffuse 1 }");
    ASSERT_TRUE(s);
    uint32_t p = render(s.get())[centre];
    EXPECT_EQ(p & 0xFF, 0u);
    EXPECT_GE((p >> 8) & 0xFF, 199u);
    float t = 0;
    EXPECT_EQ(rt_nearest(rt_primary_ray(s->camera, 40, 20), s->objects, &t), s->objects->item);
    EXPECT_NEAR(t, 40.0f, 1e-4f);
}

// Squares of 16 along x and z, black where bit 4 of the truncated coordinates agree; the square beside 0
// is 17 wide because everything from -1 to 1 truncates to 0.
TEST(Tracer, CheckerboardBesideZero)
{
    scene_ptr s = load("__rrm__ light { position 0 100 0 color 0 0 0 } "
                       "object { type plane position 0 0 0 normal 0 1 0 color 0 100 0 diffuse 1 }");
    ASSERT_TRUE(s);
    struct {
        float x, z;
        bool black;
    } cases[] = {
        {-0.5f, 0.5f, true}, {15.5f, 0.5f, true}, {16.5f, 0.5f, false}, {-1.5f, 0.5f, false},
        {-1.5f, -1.5f, true}, {0.5f, 16.5f, false}, {16.5f, 16.5f, true}, {-16.5f, 0.5f, false},
        {-17.5f, 0.5f, true},
    };
    for (auto& c : cases) {
        rt_color col = rt_trace({{c.x, 10, c.z}, {0, -1, 0}}, s.get());
        EXPECT_EQ(col.green == 0, c.black) << c.x << ", " << c.z << ": " << col.green;
    }
}

// The specular power's effective exponents: n = 6 gives 7, 7 gives 6, 0 gives 3.
TEST(Tracer, SpecularExponents)
{
    // The middle ray meets the wall at (0, 0, 20) and reflects straight back; the light, 50 away, lies at
    // 0.8 (the cosine) from the reflected ray: the highlight is 100 x (25 x 100 / 50) x 0.8^k.
    scene_ptr s = load("__rrm__ camera { } light { position 30 0 -20 color 100 100 100 } "
                       "object { type plane position 0 0 20 normal 0 0 -1 color 255 255 255 specular 25 }");
    ASSERT_TRUE(s);
    rrm_object* wall = s->objects->item;
    const struct {
        int n, k;
    } cases[] = {{0, 3}, {1, 1}, {2, 2}, {5, 5}, {6, 7}, {7, 6}, {10, 13}, {13, 10}, {15, 12}, {16, 16}};
    for (auto& c : cases) {
        wall->n_value = c.n;
        rt_color col = rt_trace(rt_primary_ray(s->camera, 40, 20), s.get());
        EXPECT_NEAR(col.red, 5000 * std::pow(0.8, c.k), 2.0) << "n_value " << c.n;
    }
}

// Hard shadows from a floor point at (20, 0, 0.5) lit from straight above (d = 1, no highlight): a sphere
// between the point and the light blocks it, one beyond the light or beside the shadow ray does not.
TEST(Tracer, ShadowsOnlyBetweenSurfaceAndLight)
{
    const std::string floor = "__rrm__ light { position 20 50 0.5 color 255 255 255 } "
                              "object { type plane position 0 0 0 normal 0 1 0 color 200 0 0 diffuse 1 specular 0 } ";
    const struct {
        const char* occluder;
        int red;
    } cases[] = {
        {"", 200},
        {"object { type sphere position 20 25 0.5 radius 5 }", 0},   // between
        {"object { type sphere position 20 70 0.5 radius 5 }", 200}, // beyond the light
        {"object { type sphere position 40 25 0.5 radius 5 }", 200}, // beside the shadow ray
    };
    for (const auto& c : cases) {
        scene_ptr s = load(floor + c.occluder);
        ASSERT_TRUE(s) << rrm_error_text();
        // Straight down from below the occluders (whose centres lie behind the ray, so it never meets them).
        rt_color col = rt_trace({{20, 10, 0.5f}, {0, -1, 0}}, s.get());
        EXPECT_EQ(col.red, c.red) << c.occluder;
        EXPECT_EQ(col.green, 0) << c.occluder;
    }
}

// A light in the surface's own plane or behind it adds no diffuse light (d <= 0), but still a highlight
// when the bounce direction points towards it: green diffuse, red highlight.
TEST(Tracer, LightBehindTheSurfaceGivesOnlyItsHighlight)
{
    scene_ptr s = load("__rrm__ light { position 60 -0.5 0 color 100 0 0 } "
                       "object { type plane position 0 0 0 normal 0 1 0 color 0 200 0 diffuse 1 specular 1 n_value 1 }");
    ASSERT_TRUE(s) << rrm_error_text();
    rrm_object* floor = s->objects->item;
    floor->hit_point = {20, 0, 0};
    floor->hit_normal = {0, 1, 0};
    floor->bounce_dir = {0.70710677f, 0.70710677f, 0};
    rt_color c = rt_shade(floor, s.get());
    EXPECT_EQ(c.green, 0);
    // 100 x (1 x 100 / 40.003) x e, e = the cosine between the bounce and the light: about 0.698.
    vec3 l{40, -0.5f, 0};
    const float dist = rt_normalize(l), e = rt_dot(floor->bounce_dir, l);
    EXPECT_NEAR(c.red, 100 * (100.0 / dist * e), 1.0);
    EXPECT_GT(c.red, 150);
    floor->bounce_dir = {-0.70710677f, 0.70710677f, 0};  // pointing away: nothing at all
    c = rt_shade(floor, s.get());
    EXPECT_EQ(c.red, 0);
    EXPECT_EQ(c.green, 0);
}

// A mirror seen in a mirror, over two known surfaces: the floor's own colour at (1 - f) x 1, then the
// ceiling's at (1 - c) x f, f and c their reflections, each sum truncated toward zero as it is made (with
// f = 0.5: 100.5 -> 100, then + 75.5 -> 175); a third surface is never traced. Both surfaces are lit
// head-on (d = 1) by a light between them.
TEST(Tracer, MirrorSeenInAMirrorSumsTwoSurfacesTruncated)
{
    const struct {
        const char *floor_reflection, *ceiling_reflection;
        int red, green;
    } cases[] = {{"0.5", "0", 175, 38},   {"0.5", "0.5", 137, 19},  {"0.5", "1", 100, 0},
                 {"0.25", "0", 187, 19},  {"0.75", "0", 163, 57},   {"0.75", "0.5", 106, 28}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.floor_reflection) + " under " + c.ceiling_reflection;
        scene_ptr s = load(std::string("__rrm__ light { position 20 10 0.5 color 0 0 0 } "
                                       "object { type plane position 0 0 0 normal 0 1 0 color 201 0 0 diffuse 1 "
                                       "reflection ") +
                           c.floor_reflection +
                           " } object { type plane position 0 20 0 normal 0 -1 0 color 151 77 0 diffuse 1 "
                           "reflection " +
                           c.ceiling_reflection + " }");
        ASSERT_TRUE(s) << rrm_error_text();
        rt_color col = rt_trace({{20, 10, 0.5f}, {0, -1, 0}}, s.get());
        EXPECT_EQ(col.red, c.red) << what;
        EXPECT_EQ(col.green, c.green) << what;
        EXPECT_EQ(col.blue, 0) << what;
    }
}

// Packing: above 255 saturates, 0..255 as it is, below 0 black.
TEST(Tracer, PackedComponents)
{
    struct {
        const char* color;
        const char* diffuse;
        uint32_t pixel;
    } cases[] = {
        {"100 0 0", "3", 0xFF}, {"100 0 0", "2.005", 200}, {"100 0 0", "2.565", 0xFF},
        {"0 100 0", "3", 0xFF00}, {"0 0 100", "1.505", 150u << 16}, {"-56 0 0", "1", 0},
    };
    for (auto& c : cases) {
        scene_ptr s = load(std::string("__rrm__ camera { } light { position 0 0 0 color 0 0 0 } "
                                       "object { type plane position 0 0 20 normal 0 0 -1 color ") +
                           c.color + " diffuse " + c.diffuse + " }");
        ASSERT_TRUE(s);
        EXPECT_EQ(render(s.get())[centre], c.pixel) << c.color << " x " << c.diffuse;
    }
}

TEST(Tracer, AnimationAlongTracks)
{
    scene_ptr s = load("__rrm__ "
                       "camera { anim { infoch 6 key 0 0 0 0 0 0 1 0 0 0 key 10 10 0 0 10 0 1 0 0 0 } } "
                       "light { color 9 9 9 anim { infoch 3 key 0 4 5 6 0 0 0 } } "
                       "light { anim { infoch 6 key 0 1 2 3 70000,7 -1e10 nan 0 0 0 } } "
                       "object { type sphere radius 1 anim { infoch 3 key 0 0 0 5 0 0 0 key 2 0 0 7 0 0 0 } }");
    ASSERT_TRUE(s);
    rt_animate(s.get(), 10);
    expect_vec(s->camera->eye, 10, 0, 0, "eye");
    rt_ray middle = rt_primary_ray(s->camera, 40, 20);
    expect_vec(middle.origin, 10, 0, 0, "camera set up after moving");
    expect_vec(middle.direction, 0, 0, 1, "camera set up after moving");

    auto lights = items(s->lights);
    expect_vec(lights[0]->position, 1, 2, 3, "light");
    // Colours truncate to 16 bits; what has no 32-bit integer (too large, not a number) becomes 0.
    EXPECT_EQ(lights[0]->color[0], 4464);
    EXPECT_EQ(lights[0]->color[1], 0);
    EXPECT_EQ(lights[0]->color[2], 0);
    expect_vec(lights[1]->position, 4, 5, 6, "three-channel light");
    EXPECT_EQ(lights[1]->color[0], 0);  // a track without colour channels makes the light black

    rt_animate(s.get(), 1);
    EXPECT_NEAR(s->objects->item->position.z, 6.0f, 1e-5f);
}

// Sizes and numbers no image can have: the render stays inside its buffer and ends.
TEST(Tracer, HostileCamerasAndValues)
{
    const char* cameras[] = {"",
                             "width 1000",
                             "height 100000",
                             "width 1e30 height 1e30",
                             "width 0,5 height 1e30",
                             "width nan height nan",
                             "width -80",
                             "width inf height 2",
                             "zoom 0 width 0 height 0"};
    const std::string world =
        "__rrm__ light { position 0 50 0 color 32767 32767 32767 } light { position nan 0 0 color 1 1 1 } "
        "object { type plane position 0 -10 0 normal 0 1 0 color 100 100 100 diffuse 1e30 specular 1e30 } "
        "object { type sphere position 0 0 40 radius 1e30 n_value -2147483648 specular 1 reflection 0,5 } "
        "object { type sphere position inf 0 10 radius 2 n_value 2147483647 specular 1 } "
        "object { type cylinder position 0 0 60 radius 0 direction 0 0 0 } "
        "object { type plane normal 0 0 0 } ";
    for (const char* cam : cameras) {
        scene_ptr s = load(world + "camera { " + cam + " }");
        ASSERT_TRUE(s) << cam;
        std::vector<uint32_t> image(image_size + 64, 0xDEADBEEF);
        rt_render(s->camera, s.get(), image.data(), image_size);
        for (size_t i = image_size; i < image.size(); ++i) ASSERT_EQ(image[i], 0xDEADBEEFu) << cam;
        if (std::string(cam) == "width 1000") {
            EXPECT_NE(image[image_size - 1], 0xDEADBEEFu);
        }
    }

    scene_ptr no_camera = load(world);
    ASSERT_TRUE(no_camera);
    rt_animate(no_camera.get(), 3);
    EXPECT_EQ(render(no_camera.get()), std::vector<uint32_t>(image_size, 0xDEADBEEF));
}

// ---- the show's scene ----

TEST(RaytraceScene, ShowSceneParsesAndStaysLit)
{
    scene_ptr s = load(make_scene_rrm());
    ASSERT_TRUE(s) << rrm_error_text();
    ASSERT_NE(s->camera, nullptr);
    EXPECT_EQ(s->camera->width, 80.0f);
    EXPECT_EQ(s->camera->height, 40.0f);
    ASSERT_NE(s->camera->track, nullptr);
    EXPECT_EQ(s->camera->track->channels, 6);

    auto lights = items(s->lights);
    EXPECT_GE(lights.size(), 2u);
    for (const rrm_object* l : lights) {
        ASSERT_NE(l->track, nullptr);
        EXPECT_EQ(l->track->channels, 6);
    }
    int kinds[4] = {};
    for (const rrm_object* o : items(s->objects)) ++kinds[o->kind];
    EXPECT_GE(kinds[RRM_PLANE], 1);
    EXPECT_GE(kinds[RRM_SPHERE], 2);
    EXPECT_GE(kinds[RRM_CYLINDER], 1);

    // Over the whole part (64 beats at 0.9) the lights' colours stay in 0..255 and the image stays lit.
    for (float t = 0; t <= 58.0f; t += 0.3f) {
        rt_animate(s.get(), t);
        for (const rrm_object* l : lights)
            for (int16_t c : l->color) ASSERT_TRUE(c >= 0 && c <= 255) << "time " << t;
    }
    for (float t : {0.0f, 14.4f, 28.8f, 43.2f, 57.6f}) {
        rt_animate(s.get(), t);
        std::vector<uint32_t> image = render(s.get());
        size_t lit = 0;
        for (uint32_t p : image) lit += (p & 0xFF) > 12 || (p >> 8 & 0xFF) > 12 || (p >> 16 & 0xFF) > 12 ? 1 : 0;
        EXPECT_GT(lit, image_size / 3) << "time " << t;  // black sky and black squares are the rest
    }
}

// The RRM parser: a recursive-descent reader over the tokenizer. Sections (object, light, camera, ambient,
// bgcolor) follow the header word; blocks read keyword properties until a word that is not theirs, which
// must be the closing brace; anim blocks fill a spline track with keys.
#include "raytrace/rrm.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "common/memory.h"
#include "io/io.h"
#include "math/tokenizer.h"
#include "raytrace/tracer.h"

namespace {

// Indexed by rrm_error_code; the parse error's text is completed with the stored parse message.
constexpr const char* error_texts[] = {
    "[RRM] No error",
    "[RRM] Unable to open file",
    "[RRM] Unable to allocate memory",
    "[RRM] %s",
};
// The texts and the codes must stay in step: RRM_ERROR_COUNT is 4, one past RRM_PARSE, and
// rrm_error_text indexes this array with the code.
static_assert(std::size(error_texts) == RRM_ERROR_COUNT, "a text for every error code");

// A parse message keeps at most 255 characters; vsnprintf cuts longer ones.
constexpr size_t message_size = 256;
// Module state shared by every load: error_code and parse_message are written only by fail and
// last until the next failure.
int error_code = RRM_OK;
char parse_message[message_size];
char error_text[message_size + 8];  // "[RRM] " and a whole parse message
bool verbose = false;

// Keyword lists, and the positions tok_keyword gives their words.
constexpr const char* section_words = "object light camera ambient bgcolor";
// The values count from 1 in the order of the words in the list, so "camera", the third section
// word, is 3 = SECTION_CAMERA; a reordered list needs its enum reordered too.
enum { SECTION_OBJECT = 1, SECTION_LIGHT, SECTION_CAMERA, SECTION_AMBIENT, SECTION_BGCOLOR };
constexpr const char* camera_words = "width height zoom anim";
enum { CAMERA_WIDTH = 1, CAMERA_HEIGHT, CAMERA_ZOOM, CAMERA_ANIM };
constexpr const char* light_words = "type position color intensity falloff anim";
enum { LIGHT_TYPE = 1, LIGHT_POSITION, LIGHT_COLOR, LIGHT_INTENSITY, LIGHT_FALLOFF, LIGHT_ANIM };
constexpr const char* light_types = "spot omni";
constexpr const char* object_words =
    "type position color diffuse specular reflection n_value radius anim id normal direction length";
enum {
    OBJECT_TYPE = 1, OBJECT_POSITION, OBJECT_COLOR, OBJECT_DIFFUSE, OBJECT_SPECULAR, OBJECT_REFLECTION,
    OBJECT_N_VALUE, OBJECT_RADIUS, OBJECT_ANIM, OBJECT_ID, OBJECT_NORMAL, OBJECT_DIRECTION, OBJECT_LENGTH
};
constexpr const char* object_types = "sphere plane cylinder";
enum { TYPE_SPHERE = 1, TYPE_PLANE, TYPE_CYLINDER };
constexpr const char* anim_words = "infoch keynum key scale";
enum { ANIM_INFOCH = 1, ANIM_KEYNUM, ANIM_KEY, ANIM_SCALE };

// Prints only while rrm_set_verbose has turned tracing on.
void trace(const char* format, ...)
{
    if (!verbose) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

// Records a failed load's code (and for a parse error its message, cut to the buffer); returns false.
bool fail(int code, const char* format = nullptr, ...)
{
    // A failure without a format keeps the previous parse message, which rrm_error_text shows only
    // for RRM_PARSE.
    error_code = code;
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(parse_message, sizeof parse_message, format, args);
        va_end(args);
    }
    return false;
}

void release_object(rrm_object* o)
{
    if (!o) return;
    spline_release(o->track);
    mem_release(o);
}

void release_camera(rrm_camera* c)
{
    if (!c) return;
    spline_release(c->track);
    mem_release(c);
}

void release_list(rrm_node* n)
{
    // Saves each next pointer before the link and its object are freed.
    while (n) {
        rrm_node* next = n->next;
        release_object(n->item);
        mem_release(n);
        n = next;
    }
}

rrm_object* new_object()
{
    // Zero-filled so that kind, callbacks and track start as 0 or null; object() relies on a null
    // intersect to detect a missing type.
    rrm_object* o = static_cast<rrm_object*>(mem_get(sizeof(rrm_object)));
    if (o) std::memset(o, 0, sizeof *o);
    return o;
}

// Puts o at the front of the list; on failure o is released.
bool push_front(rrm_node*& list, rrm_object* o)
{
    // On failure o is released here, so a caller only returns false and must not touch o again.
    rrm_node* node = static_cast<rrm_node*>(mem_get(sizeof(rrm_node)));
    if (!node) {
        release_object(o);
        return fail(RRM_NO_MEMORY);
    }
    *node = {o, list};
    list = node;
    return true;
}

// Keeps the low 16 bits of an integer as a signed value: 255 stays 255, 70000 becomes 4464 and
// 40000 becomes -25536.
int16_t low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

struct parser {
    tok_cursor* c;
    rrm_scene* scene;
    char word[TOK_SIZE];  // the last word read; "" at the end of the text

    // Reads the next word and gives its position in the keyword list (0: not in it, or the end of the text).
    int keyword(const char* list) { return tok_keyword(tok_next(c, word), list); }

    // False once the tokenizer has reported a fatal error (only seen when its fatal hook returns).
    bool ok()
    {
        if (!c->failed) return true;
        return fail(RRM_PARSE, "[PARSE] Unreadable text.");
    }

    // The word that ended a block's properties must be its closing brace.
    bool closing_brace()
    {
        // At the end of the text word is empty, so the message then shows ''.
        if (std::strcmp(word, "}") == 0) return true;
        return fail(RRM_PARSE, "[PARSE] Expected '}' but found '%s'.", word);
    }

    bool opening_brace()
    {
        // The result of tok_expect is only seen through the tokenizer's failed flag, which ok()
        // checks.
        tok_expect(c, "{");
        return ok();
    }

    vec3 read_vec3()
    {
        float x = tok_float(c);
        float y = tok_float(c);
        float z = tok_float(c);
        return {x, y, z};
    }

    void read_color(int16_t* color)
    {
        // Each component keeps only its low 16 bits; nothing limits it to 0..255 here.
        for (int i = 0; i < 3; ++i) color[i] = low16(tok_int(c));
    }

    bool anim(spline_track** owner);
    bool camera();
    bool light();
    bool object();
    bool scene_text();
};

// An anim block: infoch makes the owner's track (replacing one it had) and gives the channel count its
// keys carry; a key needs that track.
bool parser::anim(spline_track** owner)
{
    trace("  ANIM - loading!\n");
    if (!opening_brace()) return false;
    spline_track* track = nullptr;
    int channels = 0;
    for (int k; (k = keyword(anim_words)) != 0;) {
        switch (k) {
        case ANIM_INFOCH: {
            int n = tok_int(c);
            if (!ok()) return false;
            // The count bounds the values array below; a second infoch starts a new empty track
            // and drops the keys already read.
            if (n < 1 || n > SPLINE_MAX_CHANNELS)
                return fail(RRM_PARSE, "[PARSE] Bad channel count %d in anim block.", n);
            spline_track* made = spline_create(n);
            if (!made) return fail(RRM_NO_MEMORY);
            spline_release(*owner);
            *owner = track = made;
            channels = n;
            break;
        }
        case ANIM_KEYNUM:
            // keynum's count is read and ignored; keys are added one at a time.
            tok_int(c);
            break;
        case ANIM_KEY: {
            if (!track) return fail(RRM_PARSE, "[PARSE] Key without a track (no infoch before it).");
            // A key is read as time, one value per channel, then tension, bias and continuity:
            // with infoch 3, "key 0 1 2 3 0 0 0" sets time 0 and values 1, 2, 3. All numbers are
            // read before the key is added, so a bad number adds no key.
            float time = tok_float(c);
            float values[SPLINE_MAX_CHANNELS];
            for (int i = 0; i < channels; ++i) values[i] = tok_float(c);
            float tension = tok_float(c);
            float bias = tok_float(c);
            float continuity = tok_float(c);
            if (!ok()) return false;
            spline_key* key = spline_add_key(track, time);
            if (!key) return fail(RRM_NO_MEMORY);
            std::memcpy(key->value, values, sizeof(float) * static_cast<size_t>(channels));
            key->tension = tension;
            key->bias = bias;
            key->continuity = continuity;
            break;
        }
        case ANIM_SCALE:
            // scale's three numbers are read and discarded.
            read_vec3();
            break;
        }
        if (!ok()) return false;
    }
    if (!closing_brace()) return false;
    trace("   ANIM - done!\n");
    return true;
}

bool parser::camera()
{
    trace("Camera - Loading!\n");
    if (!opening_brace()) return false;
    // The camera starts with rt_camera_new's defaults; width, height and zoom override them, and
    // rt_set_camera derives the corner and axes from the final values.
    rrm_camera* cam = rt_camera_new();
    if (!cam) return fail(RRM_NO_MEMORY);
    for (int k; (k = keyword(camera_words)) != 0;) {
        switch (k) {
        case CAMERA_WIDTH:
            cam->width = tok_float(c);
            trace("   Width: %6.3f\n", cam->width);
            break;
        case CAMERA_HEIGHT:
            cam->height = tok_float(c);
            trace("   Height: %6.3f\n", cam->height);
            break;
        case CAMERA_ZOOM:
            trace("   Zoom\n");
            cam->zoom = tok_float(c);
            break;
        case CAMERA_ANIM: {
            // Parsed on its own; its track (null without infoch) becomes the camera's.
            spline_track* track = nullptr;
            if (!anim(&track)) {
                spline_release(track);
                release_camera(cam);
                return false;
            }
            // An anim block without infoch leaves track null, which here removes a track an
            // earlier block gave the camera.
            spline_release(cam->track);
            cam->track = track;
            break;
        }
        }
        if (!ok()) {
            release_camera(cam);
            return false;
        }
    }
    // Each camera section replaces the previous one, so the last wins. The camera belongs to the
    // scene from here, so a missing brace below needs no release.
    release_camera(scene->camera);
    rt_set_camera(scene, cam);
    trace("   Adding to scene\n");
    if (!closing_brace()) return false;
    trace("Camera - Done!\n");
    return true;
}

bool parser::light()
{
    if (!opening_brace()) return false;
    rrm_object* o = new_object();
    if (!o) return fail(RRM_NO_MEMORY);
    // Lights are kept in their own list and get no intersect or hit callbacks.
    o->kind = RRM_LIGHT;
    for (int k; (k = keyword(light_words)) != 0;) {
        switch (k) {
        case LIGHT_TYPE:
            switch (tok_keyword(tok_need(c, word), light_types)) {
            // Type bits accumulate: "type spot" then "type omni" gives light_type 3.
            case 1: o->light_type |= RRM_SPOT; break;
            case 2: o->light_type |= RRM_OMNI; break;
            default: break;  // another word is read and ignored
            }
            break;
        case LIGHT_POSITION: o->position = read_vec3(); break;
        case LIGHT_COLOR: read_color(o->color); break;
        case LIGHT_INTENSITY: o->intensity = tok_float(c); break;
        case LIGHT_FALLOFF: o->falloff = tok_float(c); break;
        case LIGHT_ANIM:
            if (!anim(&o->track)) {
                release_object(o);
                return false;
            }
            break;
        }
        if (!ok()) {
            release_object(o);
            return false;
        }
    }
    // Added before the brace is checked; on a bad brace the light already belongs to the scene and
    // is freed with it.
    if (!push_front(scene->lights, o)) return false;
    return closing_brace();
}

bool parser::object()
{
    trace("Object - Loading!\n");
    if (!opening_brace()) return false;
    rrm_object* o = new_object();
    if (!o) return fail(RRM_NO_MEMORY);
    // read stops the loop as soon as a property fails, before another word is read, and routes
    // every failure through the one release below.
    bool read = true;
    for (int k; read && (k = keyword(object_words)) != 0;) {
        switch (k) {
        case OBJECT_TYPE:
            switch (tok_keyword(tok_need(c, word), object_types)) {
            case TYPE_SPHERE:
                o->kind = RRM_SPHERE;
                o->intersect = sphere_intersect;
                o->hit = sphere_hit;
                break;
            case TYPE_PLANE:
                o->kind = RRM_PLANE;
                o->intersect = plane_intersect;
                o->hit = plane_hit;
                break;
            case TYPE_CYLINDER:
                o->kind = RRM_CYLINDER;
                o->intersect = cylinder_intersect;
                o->hit = cylinder_hit;
                break;
            default:
                read = fail(RRM_PARSE, "[PARSE] Bad or no objecttype");
                break;
            }
            break;
        case OBJECT_POSITION:
            trace("  Pos\n");
            o->position = read_vec3();
            break;
        case OBJECT_COLOR:
            trace("  col\n");
            read_color(o->color);
            break;
        case OBJECT_DIFFUSE:
            trace("  diffues\n");
            o->diffuse = tok_float(c);
            break;
        case OBJECT_SPECULAR:
            trace("  specular\n");
            o->specular = tok_float(c);
            break;
        case OBJECT_REFLECTION:
            trace("  reflection\n");
            o->reflection = tok_float(c);
            break;
        case OBJECT_N_VALUE:
            trace("  n_value\n");
            o->n_value = tok_int(c);
            break;
        case OBJECT_RADIUS: {
            trace("  radius\n");
            float r = tok_float(c);
            // One radius serves both shapes, with its square stored too: 2 gives radius 2 and
            // squared radius 4.
            o->sphere_radius = o->cyl_radius = r;
            o->sphere_radius_sq = o->cyl_radius_sq = r * r;
            break;
        }
        case OBJECT_ANIM:
            // The track is the object's own field, so a failed anim block's track is released with
            // the object.
            read = anim(&o->track);
            break;
        case OBJECT_ID:
            o->id = tok_int(c);
            break;
        case OBJECT_NORMAL: {
            // The unnormalized v is negated for the back normal: 0 2 0 gives normal 0 1 0 and back
            // normal 0 -1 0.
            vec3 v = read_vec3();
            o->normal = v;
            rt_normalize(o->normal);
            o->back_normal = rt_scale(v, -1.0f);
            rt_normalize(o->back_normal);
            break;
        }
        case OBJECT_DIRECTION:
            o->direction = read_vec3();
            rt_normalize(o->direction);
            break;
        case OBJECT_LENGTH:
            o->length = tok_float(c);
            break;
        }
        read = read && ok();
    }
    // intersect is set only by a type word, so an object without a valid type is rejected here.
    if (read && !o->intersect) read = fail(RRM_PARSE, "[PARSE] Bad or no objecttype");
    if (!read) {
        release_object(o);
        return false;
    }
    if (!push_front(scene->objects, o)) return false;
    if (!closing_brace()) return false;
    trace("Object - Done!\n");
    return true;
}

bool parser::scene_text()
{
    // Every scene text must start with the word __rrm__.
    tok_expect(c, "__rrm__");
    if (!ok()) return false;
    for (int k; (k = keyword(section_words)) != 0;) {
        bool read = true;
        switch (k) {
        case SECTION_OBJECT: read = object(); break;
        case SECTION_LIGHT: read = light(); break;
        case SECTION_CAMERA: read = camera(); break;
        // ambient and bgcolor are values, not blocks, and are read right after their word.
        case SECTION_AMBIENT: scene->ambient = tok_float(c); break;
        case SECTION_BGCOLOR: read_color(scene->bgcolor); break;
        }
        // Any failure ends the whole parse; rrm_load then frees what the scene already holds.
        if (!read || !ok()) return false;
    }
    // The sections end at a word that is none of theirs (or at the end); nothing may follow it.
    if (tok_next(c, word)) {
        std::printf("tok: %s\n", word);
        return fail(RRM_PARSE, "[PARSE] Expecting end of file.");
    }
    return true;
}

} // namespace

rrm_scene* rrm_load(const char* name)
{
    // Zero-filled so that the camera and both lists start null and a partly built scene can be
    // freed by rrm_release.
    rrm_scene* scene = static_cast<rrm_scene*>(mem_get(sizeof(rrm_scene)));
    if (!scene) {
        fail(RRM_NO_MEMORY);
        return nullptr;
    }
    std::memset(scene, 0, sizeof *scene);
    int size = 0;
    uint8_t* file = io_load(name, &size);
    if (!file) {
        mem_release(scene);
        fail(RRM_NO_FILE);
        return nullptr;
    }
    // The parser reads a zero-terminated copy; the tokenizer stops at the first zero byte.
    char* text = static_cast<char*>(mem_get(static_cast<size_t>(size) + 1));
    if (text) {
        std::memcpy(text, file, static_cast<size_t>(size));
        text[size] = 0;
    }
    // The file buffer is freed on both paths; only the copy is kept for the tokenizer.
    mem_release(file);
    tok_cursor* c = text ? tok_open(text) : nullptr;
    // A failure to copy the text or to open the tokenizer is reported as RRM_NO_MEMORY either way.
    if (!c) {
        if (text) mem_release(text);
        mem_release(scene);
        fail(RRM_NO_MEMORY);
        return nullptr;
    }
    // word starts empty; the scene is filled in place through p.scene.
    parser p{c, scene, {}};
    bool read = p.scene_text();
    // The tokenizer and the text are freed before the result is checked, since neither outlives
    // the parse.
    tok_close(c);
    mem_release(text);
    if (!read) {
        rrm_release(scene);
        return nullptr;
    }
    return scene;
}

void rrm_release(rrm_scene* scene)
{
    if (!scene) return;
    release_camera(scene->camera);
    release_list(scene->lights);
    release_list(scene->objects);
    mem_release(scene);
}

// Starts as RRM_OK before any load fails.
int rrm_error() { return error_code; }

const char* rrm_error_text()
{
    // Codes outside 0..3 get a fixed text.
    if (error_code < 0 || error_code >= RRM_ERROR_COUNT) return "[RRM] Unknown error!";
    if (error_code != RRM_PARSE) return error_texts[error_code];
    // Only a parse error is formatted: "[RRM] %s" with the message "[PARSE] Expecting end of
    // file." gives "[RRM] [PARSE] Expecting end of file.", and error_text is rebuilt on each call.
    std::snprintf(error_text, sizeof error_text, error_texts[RRM_PARSE], parse_message);
    return error_text;
}

void rrm_set_verbose(int on) { verbose = on != 0; }

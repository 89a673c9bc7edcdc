// Camera, rays, shading and the three shapes. Every vector and value that is stored is a 32-bit float;
// inside one expression the arithmetic runs in double and is rounded once, where it is stored.
#include "raytrace/tracer.h"

#include <cmath>
#include <cstring>

#include "common/memory.h"
#include "math/fixed.h"

namespace {

constexpr float no_hit = -1.0f;
constexpr float farthest = 3.4028235e38f;  // the largest float
constexpr double surface_offset = 0.0001;  // hit points are moved this far off the surface along the normal

// The low 16 bits, as a signed value.
int16_t low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

vec3 round3(double x, double y, double z)
{
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// s to a power by squaring, counting e down from n - 1 and halving it: the effective exponent is n for
// most n but not all (n = 0 gives 3, 6 gives 7, 7 gives 6, 10 gives 13, 13 gives 10, ...).
float specular_power(float s, int32_t n)
{
    float r = s;
    int32_t e = static_cast<int32_t>(static_cast<uint32_t>(n) - 1u);
    while (e != 0) {
        if (e == 1)
            r = r * s;
        else if (e % 2 == 0)
            r = r * r;
        else
            r = static_cast<float>(static_cast<double>(r) * r * s);
        e /= 2;
    }
    return r;
}

// A pixel word from a traced colour: components above 255 saturate, below 0 (negative colours or factors,
// a colour track dipping under 0) are black rather than their low 8 bits, which would show as bright noise.
uint32_t pack(rt_color c)
{
    auto byte = [](int16_t v) -> uint32_t { return v > 255 ? 255u : v < 0 ? 0u : static_cast<uint32_t>(v); };
    return byte(c.red) | byte(c.green) << 8 | byte(c.blue) << 16;
}

// What every hit operation records once the hit point H and the unit normal N are known.
void record_hit(rrm_object* o, rt_ray ray, vec3 h, vec3 n)
{
    const vec3 d = ray.direction;
    o->hit_point = round3(h.x + n.x * surface_offset, h.y + n.y * surface_offset, h.z + n.z * surface_offset);
    o->hit_normal = n;
    o->hit_dir = d;
    o->bounce_origin = o->hit_point;
    double k = 2.0 * rt_dot(n, d);
    o->bounce_dir = round3(d.x - n.x * k, d.y - n.y * k, d.z - n.z * k);
}

vec3 point_at(rt_ray ray, float t)
{
    const vec3 o = ray.origin, d = ray.direction;
    return round3(o.x + static_cast<double>(d.x) * t, o.y + static_cast<double>(d.y) * t,
                  o.z + static_cast<double>(d.z) * t);
}

bool blocked(rt_ray shadow, float distance, const rrm_node* objects)
{
    for (const rrm_node* n = objects; n; n = n->next) {
        float t = n->item->intersect(n->item, shadow);
        if (t > 0.0f && t < distance) return true;
    }
    return false;
}

} // namespace

vec3 rt_add(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 rt_sub(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 rt_scale(vec3 v, float k) { return {v.x * k, v.y * k, v.z * k}; }

float rt_dot(vec3 a, vec3 b)
{
    return static_cast<float>(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                              static_cast<double>(a.z) * b.z);
}

vec3 rt_cross(vec3 a, vec3 b)
{
    using d = double;
    return round3(d(a.y) * b.z - d(a.z) * b.y, d(a.z) * b.x - d(a.x) * b.z, d(a.x) * b.y - d(a.y) * b.x);
}

float rt_normalize(vec3& v)
{
    float length = std::sqrt(rt_dot(v, v));
    float k = 1.0f / length;
    v = rt_scale(v, k);
    return length;
}

vec3 rt_apply(const rt_matrix& m, vec3 v)
{
    using d = double;
    const float* a = m.m;
    return round3(d(a[0]) * v.x + d(a[3]) * v.y + d(a[6]) * v.z, d(a[1]) * v.x + d(a[4]) * v.y + d(a[7]) * v.z,
                  d(a[2]) * v.x + d(a[5]) * v.y + d(a[8]) * v.z);
}

rt_matrix rt_euler(float p, float q, float w)
{
    const double sp = std::sin(p), cp = std::cos(p), sq = std::sin(q), cq = std::cos(q), sw = std::sin(w),
                 cw = std::cos(w);
    const double m[9] = {
        cw * cq,
        sp * sq * cw + sw * cp,
        sp * sw - cp * sq * cw,
        -cq * sw,
        cw * cp - sp * sq * sw,
        cp * sq * sw + sp * cw,
        sq,
        -sp * cq,
        cq * cp,
    };
    rt_matrix r;
    for (int i = 0; i < 9; ++i) r.m[i] = static_cast<float>(m[i]);
    return r;
}

rrm_camera* rt_camera_new()
{
    rrm_camera* c = static_cast<rrm_camera*>(mem_get(sizeof(rrm_camera)));
    if (!c) return nullptr;
    std::memset(c, 0, sizeof *c);
    c->target = {0.0f, 0.0f, 1.0f};
    c->up = {0.0f, 1.0f, 0.0f};
    c->zoom = 200.0f;
    c->width = 80.0f;
    c->height = 40.0f;
    c->step = 1.0f;
    rt_camera_setup(c);
    return c;
}

void rt_camera_setup(rrm_camera* c)
{
    vec3 f = rt_sub(c->target, c->eye);
    rt_normalize(f);
    vec3 r = rt_cross(c->up, f);
    rt_normalize(r);
    vec3 d = rt_cross(r, f);
    rt_normalize(d);
    const double zoom = c->zoom, half_w = c->width * 0.5, half_h = c->height * 0.5;
    c->corner = round3(f.x * zoom - r.x * half_w - d.x * half_h, f.y * zoom - r.y * half_w - d.y * half_h,
                       f.z * zoom - r.z * half_w - d.z * half_h);
    c->right = r;
    c->down = d;
}

void rt_set_camera(rrm_scene* scene, rrm_camera* camera)
{
    scene->camera = camera;
    rt_camera_setup(camera);
}

void rt_camera_turn(rrm_camera* c, const rt_matrix& m)
{
    c->target = rt_add(c->eye, rt_apply(m, rt_sub(c->target, c->eye)));
    rt_camera_setup(c);
}

rt_ray rt_primary_ray(const rrm_camera* cam, int c, int r)
{
    const double across = static_cast<double>(c) * cam->step, below = static_cast<double>(r) * cam->step;
    const vec3 k = cam->corner, x = cam->right, y = cam->down;
    vec3 d = round3(k.x + (x.x * across + y.x * below), k.y + (x.y * across + y.y * below),
                    k.z + (x.z * across + y.z * below));
    rt_normalize(d);
    return {cam->eye, d};
}

void rt_animate(rrm_scene* scene, float t)
{
    if (rrm_camera* c = scene->camera; c && c->track) {
        spline_eval(c->track, t);
        const float* v = c->track->value;
        c->eye = {v[0], v[1], v[2]};
        c->target = {v[3], v[4], v[5]};
        rt_camera_setup(c);
    }
    for (rrm_node* n = scene->lights; n; n = n->next) {
        rrm_object* light = n->item;
        if (!light->track) continue;
        spline_eval(light->track, t);
        const float* v = light->track->value;
        light->position = {v[0], v[1], v[2]};
        for (int i = 0; i < 3; ++i) light->color[i] = low16(trunc_or_min(v[3 + i]));
    }
    for (rrm_node* n = scene->objects; n; n = n->next) {
        rrm_object* o = n->item;
        if (!o->track) continue;
        spline_eval(o->track, t);
        const float* v = o->track->value;
        o->position = {v[0], v[1], v[2]};
    }
}

void rt_render(const rrm_camera* camera, const rrm_scene* scene, uint32_t* out, size_t capacity)
{
    if (!camera) return;
    // Rows start where the previous row's start plus the width truncates to; with whole-number sizes the
    // image is width x height packed. Rows and columns stop at the end of the buffer whatever the sizes say,
    // and a width below 1 (all rows on one start) stops after as many rows as the buffer has pixels.
    double row_start = 0.0;
    for (size_t r = 0; r < capacity && static_cast<float>(r) < camera->height; ++r) {
        for (size_t c = 0; static_cast<float>(c) < camera->width; ++c) {
            const double at = row_start + static_cast<double>(c);
            if (!(at >= 0.0 && at < static_cast<double>(capacity))) break;
            rt_ray ray = rt_primary_ray(camera, static_cast<int>(c), static_cast<int>(r));
            out[static_cast<size_t>(at)] = pack(rt_trace(ray, scene));
        }
        row_start = std::trunc(row_start + camera->width);
    }
}

rt_color rt_trace(rt_ray ray, const rrm_scene* scene)
{
    int32_t sum[3] = {0, 0, 0};
    float w = 1.0f;
    for (int surface = 0; surface < 2; ++surface) {
        float t = 0.0f;
        rrm_object* o = rt_nearest(ray, scene->objects, &t);
        if (!o) break;
        o->hit(o, ray, t);
        const rt_color s = rt_shade(o, scene);
        const float f = static_cast<float>((1.0 - o->reflection) * w);
        sum[0] = trunc_or_min(static_cast<double>(f) * s.red + sum[0]);
        sum[1] = trunc_or_min(static_cast<double>(f) * s.green + sum[1]);
        sum[2] = trunc_or_min(static_cast<double>(f) * s.blue + sum[2]);
        w = w * o->reflection;
        ray = {o->bounce_origin, o->bounce_dir};
    }
    return {low16(sum[0]), low16(sum[1]), low16(sum[2])};
}

rrm_object* rt_nearest(rt_ray ray, const rrm_node* list, float* t)
{
    rrm_object* best = nullptr;
    float best_t = farthest;
    for (const rrm_node* n = list; n; n = n->next) {
        float d = n->item->intersect(n->item, ray);
        if (d > 0.0f && d < best_t) {
            best = n->item;
            best_t = d;
        }
    }
    *t = best_t;
    return best;
}

rt_color rt_shade(const rrm_object* o, const rrm_scene* scene)
{
    float sum[3] = {0.0f, 0.0f, 0.0f};
    const vec3 p = o->hit_point, n = o->hit_normal;
    int32_t base[3] = {o->color[0], o->color[1], o->color[2]};
    // Planes are checkered in 16-unit squares along x and z; truncation toward zero makes the squares
    // beside 0 one unit wider (everything from -1 to 1 truncates to 0).
    if (o->kind == RRM_PLANE && ((trunc_or_min(p.z) ^ trunc_or_min(p.x)) & 16) == 0) base[0] = base[1] = base[2] = 0;
    for (const rrm_node* ln = scene->lights; ln; ln = ln->next) {
        const rrm_object* light = ln->item;
        vec3 l = rt_sub(light->position, p);
        const float dist = rt_normalize(l);
        if (blocked({p, l}, dist, scene->objects)) continue;
        const float d = rt_dot(l, n);
        if (d > 0.0f) {
            const double k = static_cast<double>(d) * o->diffuse;
            for (int i = 0; i < 3; ++i) sum[i] = static_cast<float>(sum[i] + base[i] * k);
        }
        const float e = rt_dot(o->bounce_dir, l);
        if (e > 0.0f) {
            const double k = static_cast<double>(o->specular) * 100.0 / dist * specular_power(e, o->n_value);
            for (int i = 0; i < 3; ++i) sum[i] = static_cast<float>(sum[i] + light->color[i] * k);
        }
    }
    return {low16(trunc_or_min(sum[0])), low16(trunc_or_min(sum[1])), low16(trunc_or_min(sum[2]))};
}

float sphere_intersect(const rrm_object* o, rt_ray ray)
{
    const vec3 v = rt_sub(o->position, ray.origin);
    const float b = rt_dot(v, ray.direction);
    // A centre behind the origin is never hit, even from inside the sphere.
    if (!(b > 0.0f)) return no_hit;
    const float disc = static_cast<float>(static_cast<double>(b) * b - rt_dot(v, v) + o->sphere_radius_sq);
    if (!(disc > 0.0f)) return no_hit;
    return static_cast<float>(b - std::sqrt(static_cast<double>(disc)));
}

void sphere_hit(rrm_object* o, rt_ray ray, float t)
{
    const vec3 h = point_at(ray, t);
    const vec3 v = rt_sub(h, o->position);
    const double k = 1.0 / o->sphere_radius;
    record_hit(o, ray, h, round3(v.x * k, v.y * k, v.z * k));
}

float plane_intersect(const rrm_object* o, rt_ray ray)
{
    const float a = rt_dot(o->normal, ray.direction);
    if (a == 0.0f) return no_hit;
    return static_cast<float>((static_cast<double>(rt_dot(o->position, o->normal)) - rt_dot(o->normal, ray.origin)) / a);
}

void plane_hit(rrm_object* o, rt_ray ray, float t)
{
    const vec3 n = rt_dot(o->normal, ray.direction) > 0.0f ? o->back_normal : o->normal;
    record_hit(o, ray, point_at(ray, t), n);
}

float cylinder_intersect(const rrm_object* o, rt_ray ray)
{
    using d = double;
    const vec3 v = rt_sub(ray.origin, o->position), dir = ray.direction;
    const float a = static_cast<float>(d(dir.x) * dir.x + d(dir.z) * dir.z);
    if (a == 0.0f) return no_hit;
    const float b = static_cast<float>(d(dir.z) * v.z + d(dir.x) * v.x);
    const float g = static_cast<float>(d(v.z) * v.z + d(v.x) * v.x - o->cyl_radius_sq);
    const float disc = static_cast<float>((d(b) * (d(b) / a) - g) / a);
    if (!(disc > 0.0f)) return no_hit;
    return static_cast<float>(-(d(b) / a) - std::sqrt(d(disc)));
}

void cylinder_hit(rrm_object* o, rt_ray ray, float t)
{
    const vec3 h = point_at(ray, t);
    const vec3 v = rt_sub(h, o->position), a = o->direction;
    const double along = rt_dot(a, v), k = 1.0 / o->cyl_radius;
    record_hit(o, ray, h, round3((v.x - a.x * along) * k, (v.y - a.y * along) * k, (v.z - a.z * along) * k));
}

// The realtime raytracer: spheres, planes and vertical cylinders lit by point lights with hard shadows,
// a checkerboard on planes and one mirror reflection, traced one ray per image cell.
#pragma once
#include <cstddef>
#include <cstdint>

#include "raytrace/scene.h"

// A traced colour; components may exceed 255 until the image is packed.
struct rt_color {
    int16_t red, green, blue;
};

// Applied to v as out.x = m0 v.x + m3 v.y + m6 v.z, out.y = m1 v.x + m4 v.y + m7 v.z, out.z = m2 v.x + m5 v.y + m8 v.z.
struct rt_matrix {
    float m[9];
};

// ---- vectors (every result rounded to 32-bit floats) ----
// a + b
vec3 rt_add(vec3 a, vec3 b);
// a - b
vec3 rt_sub(vec3 a, vec3 b);
// v * k
vec3 rt_scale(vec3 v, float k);
// a.x b.x + a.y b.y + a.z b.z, summed in double
float rt_dot(vec3 a, vec3 b);
// (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x)
vec3 rt_cross(vec3 a, vec3 b);
// Makes v unit length in place (times 1/length) and returns the old length; a zero vector gives no number.
float rt_normalize(vec3& v);
// m applied to v (see rt_matrix).
vec3 rt_apply(const rt_matrix& m, vec3 v);
// The turn by angles p, q, w in radians; all three 0 give the identity.
rt_matrix rt_euler(float p, float q, float w);

// ---- camera and scene ----
// A new camera with the defaults (eye 0,0,0; target 0,0,1; up 0,1,0; zoom 200; 80 x 40; step 1), set up.
// Null when memory is exhausted; the scene that holds it frees it (rrm_release).
rrm_camera* rt_camera_new();
// Recomputes corner, right and down from eye, target, up, zoom, width and height.
void rt_camera_setup(rrm_camera* camera);
// Stores the camera in the scene (the scene owns it from then on) and sets it up.
void rt_set_camera(rrm_scene* scene, rrm_camera* camera);
// Turns the view direction about the eye: target = eye + m (target - eye); then sets the camera up.
void rt_camera_turn(rrm_camera* camera, const rt_matrix& m);
// The ray from the eye through column c, row r of the image plane (row 0 at the top).
rt_ray rt_primary_ray(const rrm_camera* camera, int c, int r);
// Moves the camera, lights (position and colour) and objects along their tracks to time t.
void rt_animate(rrm_scene* scene, float t);
// Traces one ray per column and row of the camera into out, row after row from the top, packed as
// red | green << 8 | blue << 16 (fourth byte 0), each component clamped to 0..255. Writes nothing at
// or past out[capacity]; with no camera writes nothing. The part's image is 80 x 40 = 3200 pixels.
void rt_render(const rrm_camera* camera, const rrm_scene* scene, uint32_t* out, size_t capacity);
// The colour seen along a ray: the surface hit and one reflection of it; black where nothing is hit.
rt_color rt_trace(rt_ray ray, const rrm_scene* scene);
// The nearest object of list the ray hits and its distance (*t); null when none. A tie keeps the earlier entry.
rrm_object* rt_nearest(rt_ray ray, const rrm_node* list, float* t);
// Local lighting at the object's last hit (after its hit operation): checkerboard on planes, shadows,
// diffuse in the object's colour, specular in the light's colour.
rt_color rt_shade(const rrm_object* object, const rrm_scene* scene);

// ---- shapes (installed in the objects by the parser) ----
// The intersect operations give the distance along the ray to the surface, <= 0 for none (-1 for a miss);
// the hit operations record, for distance t, the hit point moved 0.0001 off the surface, the unit normal
// and the reflected ray in the object.
// Nearer crossing of the sphere; none when its centre lies behind the origin or the origin is inside.
float sphere_intersect(const rrm_object* o, rt_ray ray);
// Normal (H - centre) / radius.
void sphere_hit(rrm_object* o, rt_ray ray, float t);
// Crossing of the plane through position with normal `normal`; none when the ray runs parallel to it.
float plane_intersect(const rrm_object* o, rt_ray ray);
// Normal `normal`, or `back_normal` when that faces the ray.
void plane_hit(rrm_object* o, rt_ray ray, float t);
// Nearer crossing of the endless cylinder about the vertical line through position; none for vertical rays.
float cylinder_intersect(const rrm_object* o, rt_ray ray);
// Normal: H - position without its part along `direction`, over the radius (vertical only if direction is +y).
void cylinder_hit(rrm_object* o, rt_ray ray, float t);

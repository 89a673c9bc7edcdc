// The scene the raytracer draws: rays, shapes and lights, the camera, and the lists that hold them. The
// parser builds scenes of these records and the tracer reads and moves them.
#pragma once
#include <cstdint>

#include "math/spline.h"
#include "math/vecmath.h"

// A ray: origin, then a unit direction. Passed by value.
struct rt_ray {
    vec3 origin;
    vec3 direction;
};

enum : int32_t { RRM_SPHERE = 0, RRM_PLANE = 1, RRM_LIGHT = 2, RRM_CYLINDER = 3 };
enum : uint32_t { RRM_SPOT = 1, RRM_OMNI = 2 };  // light_type bits

// A shape or a light. Every field is 0 or null when the parser makes it.
struct rrm_object {
    int32_t id;
    int32_t kind;  // RRM_SPHERE, RRM_PLANE, RRM_LIGHT or RRM_CYLINDER
    float (*intersect)(const rrm_object* o, rt_ray ray);  // distance to the hit along the ray; <= 0 for none
    void (*hit)(rrm_object* o, rt_ray ray, float t);      // records the hit fields below for distance t
    vec3 position;      // sphere centre, a point of a plane or of a cylinder's axis, light position
    int16_t color[3];   // red, green, blue, nominally 0..255
    float diffuse;
    float reflection;   // reflected share, 0..1
    float specular;
    int32_t n_value;    // specular exponent
    vec3 hit_normal;    // unit normal at the last hit
    vec3 hit_point;     // last hit point, moved off the surface along the normal
    vec3 hit_dir;       // direction of the ray that made the last hit
    vec3 bounce_origin; // origin of the reflected ray (= hit_point)
    vec3 bounce_dir;    // direction of the reflected ray
    spline_track* track;  // 3 channels (position) for shapes, 6 (position, colour) for lights; may be null
    float falloff;        // lights, kept as read
    float intensity;      // lights, kept as read
    uint32_t light_type;  // lights: RRM_SPOT, RRM_OMNI bits, kept as read
    float sphere_radius, sphere_radius_sq;
    vec3 normal;          // plane: unit normal
    vec3 back_normal;     // plane: the opposite unit normal
    float cyl_radius, cyl_radius_sq;
    vec3 direction;       // cylinder: unit axis (only its normal uses it)
    float length;         // cylinder, kept as read
};

// The viewer: what a scene file sets (the defaults after each field) and what rt_camera_setup derives.
struct rrm_camera {
    vec3 eye;      // 0, 0, 0
    vec3 target;   // 0, 0, 1
    vec3 up;       // 0, 1, 0
    float zoom;    // 200: distance from the eye to the image plane
    float width;   // 80: image-plane width = ray columns
    float height;  // 40: image-plane height = ray rows
    float step;    // 1: image-plane distance between neighbouring rays
    vec3 corner;   // derived: eye to the top-left ray
    vec3 right;    // derived: unit vector along a row
    vec3 down;     // derived: unit vector from a row to the next
    spline_track* track;  // 6 channels: eye x, y, z, target x, y, z; may be null
};

// One link of a scene's list of lights or objects; the scene owns the links and their items.
struct rrm_node {
    rrm_object* item;
    rrm_node* next;
};

// A whole scene, made by rrm_load and freed with everything it holds by rrm_release.
struct rrm_scene {
    int16_t bgcolor[3];  // kept as read; the renderer's background is black
    float ambient;       // kept as read
    rrm_camera* camera;  // the last camera section's, or null
    rrm_node* lights;    // newest first
    rrm_node* objects;   // newest first
};

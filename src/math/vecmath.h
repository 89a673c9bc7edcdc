// The sine table, 3-vectors and 3x3 matrices, the perspective divide and the raster helpers of the parts.
#pragma once
#include <cstdint>

// 20480 floats: sin_table[i] = sin(i * 2*pi / 16384). Angles are 0..16383 a turn; cos(a) = sin_table[a + 4096].
extern float* sin_table;
// Allocates and fills sin_table (anew: an earlier table is released first); 0 when it cannot be allocated.
// A loading step of the show.
int build_sin_table();
// Releases sin_table; it is null afterwards.
void release_sin_table();

struct vec3 {
    float x, y, z;
};
// Row-major: m[0] m[1] m[2] is the first row; applied to column vectors.
struct mat3 {
    float m[9];
};

vec3 mat3_mul_vec(const mat3& m, const vec3& v);
mat3 mat3_mul(const mat3& a, const mat3& b);
// Rotations about one axis by an angle in table units (needs sin_table).
mat3 mat3_rot_x(int angle);
mat3 mat3_rot_y(int angle);
mat3 mat3_rot_z(int angle);
// rot_x(ax) * rot_y(ay) * rot_z(az): turns a vector about z first, then y, then x.
mat3 mat3_rotation(int ax, int ay, int az);
float vec3_length(const vec3& v);
vec3 vec3_cross(const vec3& a, const vec3& b);
// Divides by the length (a zero vector gives no number).
void vec3_normalize(vec3& v);
// v.z += oz; f = d / (d - v.z); v.x = f * (v.x + ox); v.y = f * (v.y + oy). Points beyond d mirror.
void project_point(vec3& v, float ox, float oy, float oz, float d);

// A 64 x 256 byte table (row * 256 + value): rows 0..31 fade from low colour b up to the identity,
// rows 32..63 from the identity towards high colour a. Null when it cannot be allocated.
uint8_t* build_fade_table(int a, int b);
// dst = (wA * a >> 16) + (wB * b >> 16) per red, green, blue with wA = trunc(x * 65536), wB = trunc((1-x) * 65536).
// The fourth byte of dst is kept; dst may be a or b.
void crossfade_pixels(uint32_t* dst, const uint32_t* a, const uint32_t* b, float x, int count);
// Adds a w x h sprite, s texels per screen pixel, centred on (cx, cy), to a 320x240 frame with saturation.
// Texels step in 16.16; each row's position is trunc(v + s * 65536) with the sum in double.
void draw_sprite_add(uint32_t* dst, const uint32_t* sprite, int w, int h, int cx, int cy, float s);
// A sprite position from a spline value: truncated toward zero and held to +-2^20 (NaN gives 0), so a
// position from damaged data far off the screen stays off it instead of being an undefined conversion.
int sprite_position(float v);
// Horizontal box blur of n pixels from src (pitch width) into dst (pitch 320); the fourth byte becomes 0.
// Each channel is trunc(sum * q) with q = 1/n as a 32-bit float and the product in double.
void blur_rows(uint32_t* dst, const uint32_t* src, int n, int width, int height);
// The same, with the result times k.
void blur_rows_scaled(uint32_t* dst, const uint32_t* src, int n, int width, int height, float k);

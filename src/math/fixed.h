// Fixed-point arithmetic that wraps like a 32-bit register: 16.16 (rasterizer and grid coordinates) and
// 8.8 (rotozoom coordinates). Signed overflow is undefined in C++, so every sum goes through unsigned.
#pragma once
#include <cmath>
#include <cstdint>

// Returns the low 32 bits of v read as signed: what a 32-bit register holding v contains.
inline int32_t fixed_wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
// Returns (a + b) mod 2^32 read as signed.
inline int32_t fixed_add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// Returns (a - b) mod 2^32 read as signed.
inline int32_t fixed_sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// Returns trunc(v) toward zero, saturating at the 32-bit range; what is not a number gives 0. For values from
// clocks and growing counters, where a cast of an out-of-range double would be undefined.
inline int32_t trunc_sat(double v)
{
    if (!(v == v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// Returns trunc(v) toward zero as the processor's own conversion gives it: what has no 32-bit result (out of
// range, not a number) gives INT32_MIN, the "integer indefinite" value, where a cast would be undefined.
inline int32_t trunc_or_min(double v)
{
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    return INT32_MIN;
}

// Returns trunc(x * 2^bits) mod 2^32 read as signed; what cannot be a number (infinity, NaN) gives 0.
inline int32_t fixed_from(double x, int bits)
{
    double v = x * static_cast<double>(int64_t{1} << bits);
    if (v > -2147483648.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    if (!std::isfinite(v)) return 0;
    return fixed_wrap(static_cast<int64_t>(std::fmod(std::trunc(v), 4294967296.0)));
}
// Returns trunc(x * 65536) mod 2^32: x in 16.16.
inline int32_t fixed16(double x) { return fixed_from(x, 16); }
// Returns trunc(x * 256) mod 2^32: x in 8.8.
inline int32_t fixed8(double x) { return fixed_from(x, 8); }

// Four floats worked on at once: the vector types GCC and Clang share, compiled to SSE on x86-64,
// to NEON on ARM and to WebAssembly's 128-bit SIMD in the browser build (-msimd128). Every
// operation is the lane-wise IEEE operation, so a lane gives the same bits as the scalar
// expression it stands for when the expression is written in the same order (the build turns
// off fused multiply-adds for that reason). min4 and max4 mirror std::min and
// std::max exactly, NaNs and signed zeros included.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/Math.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace furtif {

using Float4 = float __attribute__((vector_size(16)));
// A lane-wise condition: all bits set where true, none where false (what comparisons give).
using Mask4 = std::int32_t __attribute__((vector_size(16)));

inline Float4 splat4(float value) { return Float4{value, value, value, value}; }

// From four consecutive floats, which need no alignment.
inline Float4 load4(const float* from) {
  Float4 v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

inline void store4(float* to, Float4 v) { std::memcpy(to, &v, sizeof v); }

// Casts between vector types of one size keep the bits.
inline Mask4 bitsOf(Float4 v) { return (Mask4)v; }
inline Float4 floatsOf(Mask4 m) { return (Float4)m; }

inline Float4 select4(Mask4 condition, Float4 whenTrue, Float4 whenFalse) {
  return floatsOf((bitsOf(whenTrue) & condition) | (bitsOf(whenFalse) & ~condition));
}

// std::min(a, b) is (b < a) ? b : a; std::max(a, b) is (a < b) ? b : a.
inline Float4 min4(Float4 a, Float4 b) { return select4(b < a, b, a); }
inline Float4 max4(Float4 a, Float4 b) { return select4(a < b, b, a); }

inline Float4 abs4(Float4 v) { return floatsOf(bitsOf(v) & Mask4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff}); }

// Correctly rounded, as std::sqrt is.
inline Float4 sqrt4(Float4 v) {
#if defined(__SSE__)
  return (Float4)_mm_sqrt_ps((__m128)v);
#elif defined(__ARM_NEON) && defined(__aarch64__)
  return (Float4)vsqrtq_f32((float32x4_t)v);
#elif defined(__wasm_simd128__)
  return (Float4)wasm_f32x4_sqrt((v128_t)v);
#else
  return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// The 4 x 4 matrix whose rows are a, b, c and d, transposed in place: a then holds the first
// lane of each, b the second lanes, and so on (what turns four structures' columns into rows).
inline void transpose4(Float4& a, Float4& b, Float4& c, Float4& d) {
  const Float4 abLow = __builtin_shufflevector(a, b, 0, 4, 1, 5);
  const Float4 abHigh = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const Float4 cdLow = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const Float4 cdHigh = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  a = __builtin_shufflevector(abLow, cdLow, 0, 1, 4, 5);
  b = __builtin_shufflevector(abLow, cdLow, 2, 3, 6, 7);
  c = __builtin_shufflevector(abHigh, cdHigh, 0, 1, 4, 5);
  d = __builtin_shufflevector(abHigh, cdHigh, 2, 3, 6, 7);
}

// Lane-wise minimum and maximum of numbers; what they give for not-a-number is not fixed.
inline Float4 laneMin(Float4 a, Float4 b) {
#if defined(__SSE__)
  return (Float4)_mm_min_ps((__m128)a, (__m128)b);
#elif defined(__wasm_simd128__)
  return (Float4)wasm_f32x4_pmin((v128_t)a, (v128_t)b);
#else
  return min4(a, b);
#endif
}
inline Float4 laneMax(Float4 a, Float4 b) {
#if defined(__SSE__)
  return (Float4)_mm_max_ps((__m128)a, (__m128)b);
#elif defined(__wasm_simd128__)
  return (Float4)wasm_f32x4_pmax((v128_t)a, (v128_t)b);
#else
  return max4(a, b);
#endif
}

// One bit per lane that holds, lane 0 lowest.
inline unsigned laneBits(Mask4 m) {
#if defined(__SSE__)
  return static_cast<unsigned>(_mm_movemask_ps((__m128)m));
#elif defined(__wasm_simd128__)
  return static_cast<unsigned>(wasm_i32x4_bitmask((v128_t)m));
#else
  return (m[0] & 1u) | (m[1] & 2u) | (m[2] & 4u) | (m[3] & 8u);
#endif
}

inline bool any4(Mask4 m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }

inline bool all4(Mask4 m) { return (m[0] & m[1] & m[2] & m[3]) != 0; }

// Four 3-vectors at once, one coordinate a vector: lane i of x, y and z is vector i. The
// operations are glm's, in glm's order, so each lane gives glm's bits.
struct Vectors4 {
  Float4 x, y, z;
};

inline Vectors4 fourOf(Vector3 v) { return {splat4(v.x), splat4(v.y), splat4(v.z)}; }
inline Vectors4 operator+(const Vectors4& a, const Vectors4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vectors4 operator-(const Vectors4& a, const Vectors4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vectors4 operator*(const Vectors4& a, Float4 s) { return {a.x * s, a.y * s, a.z * s}; }
// glm::dot: (x + y) + z.
inline Float4 dot4(const Vectors4& a, const Vectors4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vectors4 cross4(const Vectors4& a, const Vectors4& b) {
  return {a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y};
}
inline Float4 length4(const Vectors4& v) { return sqrt4(dot4(v, v)); }

}  // namespace furtif

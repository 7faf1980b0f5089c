#pragma once

// Small helpers for GCC vector types, shared by the SIMD kernels. Every operation is lane by
// lane the scalar IEEE operation, so results do not depend on the vector width.

#include <cstring>

namespace ardel {

typedef double Vec4 __attribute__((vector_size(32)));

template <typename V>
[[gnu::always_inline]] inline V load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename V>
[[gnu::always_inline]] inline void store(double* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

// Subtracting +0.0 changes no value, -0.0 included, so this is a plain broadcast.
template <typename V>
[[gnu::always_inline]] inline V broadcast(double x) {
  return x - V{};
}

}  // namespace ardel

/*
 * Forwards nearest-window scans to the kernel variant of the chosen instruction set, while the
 * five reference dot products are summed here by one scalar loop whatever the set.
 */
#include "search_bound/nearest_window.h"

#include "search/instruction_set.h"

namespace ardel {

namespace kernel_baseline {
void nearest_windows(const double* a, const LengthPoint* points, int32_t count, BestMatch* out);
}
#ifndef ARDEL_PLAIN_ONLY
namespace kernel_avx2 {
void nearest_windows(const double* a, const LengthPoint* points, int32_t count, BestMatch* out);
}
#endif

NearestWindows nearest_windows_for(InstructionSet set) {
#ifndef ARDEL_PLAIN_ONLY
  if (set == InstructionSet::kAvx2) return kernel_avx2::nearest_windows;
#endif
  (void)set;
  return kernel_baseline::nearest_windows;
}

void nearest_windows(const double* a, const LengthPoint* points, int32_t count, BestMatch* out) {
  // Initialised once, on the first call, even if several threads arrive together; every later call
  // reuses the same pointer.
  static const NearestWindows chosen = nearest_windows_for(chosen_instruction_set());
  chosen(a, points, count, out);
}

void reference_dots(const double* a, int32_t L, const double* b, const int32_t* starts,
                    double* dots) {
  // One accumulator per window keeps each sum's additions in index order, since regrouping
  // floating-point terms could change the rounded result.
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
  const double *b0 = b + starts[0], *b1 = b + starts[1], *b2 = b + starts[2],
               *b3 = b + starts[3], *b4 = b + starts[4];
  for (int32_t t = 0; t < L; ++t) {
    s0 += a[t] * b0[t];
    s1 += a[t] * b1[t];
    s2 += a[t] * b2[t];
    s3 += a[t] * b3[t];
    s4 += a[t] * b4[t];
  }
  dots[0] = s0;
  dots[1] = s1;
  dots[2] = s2;
  dots[3] = s3;
  dots[4] = s4;
}

}  // namespace ardel

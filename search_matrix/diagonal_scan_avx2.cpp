// Compiled with -mavx2 (and nothing else), selected at run time.
#include "search_matrix/diagonal_scan_kernel.h"

namespace ardel {

void scan_diagonal_avx2(const CrossProductTable& table, const DiagonalLength* lengths,
                        int32_t count) {
  diagonal_kernel::scan<diagonal_kernel::Vec4>(table, lengths, count);
}

}  // namespace ardel

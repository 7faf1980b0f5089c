#include "forest/forest_file.h"

#include <algorithm>

namespace ardel {

void write_forest(std::ostream& out, const std::vector<GrownTree>& trees) {
  out << "ardel forest 1\ntrees " << trees.size() << '\n';
  for (size_t k = 0; k < trees.size(); ++k) {
    const TreePlan& plan = trees[k].plan;
    out << "tree " << k + 1 << "\nsample " << plan.sample.size();
    for (const int32_t j : plan.sample) out << ' ' << j;
    out << "\nlengths " << plan.lengths.min_length << ' ' << plan.lengths.max_length << ' '
        << plan.lengths.step << "\nview " << (plan.view == SeriesView::values ? "values" : "differences")
        << "\nrecords " << std::count(trees[k].records.begin(), trees[k].records.end(), '\n') << '\n'
        << trees[k].records;
  }
  out.flush();
}

}  // namespace ardel

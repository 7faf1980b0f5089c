// ardel_forest train_file N C [maxln [minln [stepsize]]] [--trees=K] [--seed=S] [--threads=T]
//
// Grows K exact shapelet trees of the matrix search, each on its own draw of the series, and
// writes them to train_file_forest.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "apps/driver.h"
#include "base/fatal.h"
#include "base/run_clock.h"
#include "forest/forest_file.h"
#include "search_matrix/exhaustive_search.h"
#include "tree/tree_file.h"

namespace ardel {
namespace {

constexpr int32_t kDefaultTrees = 25;
constexpr int32_t kMostTrees = 100000;

constexpr Learner kForest{"ardel_forest", "a forest of trees of the matrix search", make_exhaustive_search};

// The value of "--name=value" when the word is that option.
bool option_value(std::string_view word, std::string_view name, std::string_view& value) {
  if (word.substr(0, name.size()) != name) return false;
  value = word.substr(name.size());
  return true;
}

template <typename Number>
Number whole_number(std::string_view text, std::string_view option, Number least, Number most) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < least || value > most)
    raise_fatal("ERROR!!! " + std::string(option) + " must be a whole number from " + std::to_string(least) +
                " to " + std::to_string(most) + ", not \"" + printable_name(text) + "\"\n");
  return value;
}

int run(int argc, const char* const* argv) {
  if (const std::string help = help_if_asked(argc, argv, kForest); !help.empty()) {
    std::fputs(help.c_str(), stdout);
    std::fputs("  --trees=K    trees in the forest (default: 25)\n"
               "  --seed=S     the seed of every tree's draws (default: 0)\n", stdout);
    return 0;
  }
  ForestSettings settings;
  settings.trees = kDefaultTrees;
  std::vector<const char*> rest;
  for (int k = 0; k < argc; ++k) {
    std::string_view value;
    if (k > 0 && option_value(argv[k], "--trees=", value))
      settings.trees = whole_number<int32_t>(value, "--trees", 1, kMostTrees);
    else if (k > 0 && option_value(argv[k], "--seed=", value))
      settings.seed = whole_number<uint64_t>(value, "--seed", 0, UINT64_MAX);
    else
      rest.push_back(argv[k]);
  }
  LearnerInput input = read_learner_input(static_cast<int>(rest.size()), rest.data());
  const double t1 = elapsed_milliseconds();
  const std::unique_ptr<WorkerPool> workers = start_threads(input.threads);
  settings.lengths = input.lengths;
  const std::vector<TreePlan> plans = plan_forest(static_cast<int32_t>(input.series.size()), settings);
  const std::vector<Series> differences = differences_of(input.series);
  TreeFile file;
  create_tree_file(file, input.tree_name.substr(0, input.tree_name.size() - 5) + "_forest");
  const std::vector<GrownTree> trees = grow_forest(input.series, differences, plans, kForest.search_step, *workers);
  write_forest(file.out, trees);
  if (!file.out) raise_fatal("ERROR : cannot write the forest file " + printable_name(file.name) + "\n");
  commit_tree_file(file);
  std::printf("Forest of %d trees, seed %llu\n\n", settings.trees, static_cast<unsigned long long>(settings.seed));
  for (size_t k = 0; k < trees.size(); ++k) {
    const TreePlan& plan = trees[k].plan;
    std::printf("Tree %zu : %zu series , lengths %d to %d step %d , %s\n", k + 1, plan.sample.size(),
                plan.lengths.min_length, plan.lengths.max_length, plan.lengths.step,
                plan.view == SeriesView::values ? "values" : "first differences");
  }
  const double t2 = elapsed_milliseconds();
  std::printf("\nTotal Execution Time : %lf\n\n", (t2 - t1) / 1000);
  return 0;
}

}  // namespace
}  // namespace ardel

int main(int argc, char** argv) {
  return ardel::run_or_fail([&] { return ardel::run(argc, argv); }, "the training series or the forest");
}

/*
 * Splits a forest file into view lines and tree records, and rewrites a series file as one view
 * reads it.
 */
#include "tests/e2e/forest_trees.h"

#include <cstdio>
#include <sstream>

namespace ardel::test {

ForestTrees forest_trees(const std::string& forest_file) {
  ForestTrees trees;
  std::istringstream lines(forest_file);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("view ", 0) == 0) trees.views.push_back(line.substr(5));
    if (line.rfind("records ", 0) != 0) continue;
    trees.records.emplace_back();
    // Takes the counted lines whole, so none of them is tested for the "view " prefix; a file that
    // ends early just gives fewer.
    for (int r = std::stoi(line.substr(8)); r > 0 && std::getline(lines, line); --r) trees.records.back() += line + "\n";
  }
  return trees;
}

std::string file_in_view(const std::string& file, const std::string& view) {
  // Where the scan matches nothing, these defaults keep every value.
  int every = 1, phase = 0;
  std::sscanf(view.c_str(), "%*s dilation %d phase %d", &every, &phase);
  const bool differences = view.rfind("differences", 0) == 0;
  std::istringstream lines(file);
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string label;
    words >> label;
    std::vector<double> values, kept;
    for (double v = 0; words >> v;) values.push_back(v);
    // Thinning comes before differencing: with dilation 2 and phase 1, 4 1 6 3 keeps 1 3, whose
    // difference is 2.
    for (size_t t = static_cast<size_t>(phase); t < values.size(); t += static_cast<size_t>(every))
      kept.push_back(values[t]);
    text += label;
    char number[40];
    for (size_t t = differences ? 1 : 0; t < kept.size(); ++t) {
      std::snprintf(number, sizeof number, " %.17g", differences ? kept[t] - kept[t - 1] : kept[t]);
      text += number;
    }
    text += "\n";
  }
  return text;
}

}  // namespace ardel::test

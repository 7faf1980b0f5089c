/*
 * Finds words for class numbers, so that reports can name classes as the user's files do. The
 * labels file's words win outright when there are any; otherwise one pass over the test series
 * gathers distinct labels per class and a second joins them.
 */
#include "classify/class_labels.h"

#include <algorithm>

#include "input/input_file.h"

namespace ardel {

std::vector<std::string> class_labels(const std::string& tree_name, const std::vector<Series>& test,
                                      const std::vector<std::string>& test_labels) {
  std::vector<std::string> labels = tree_word_classes(tree_name);
  if (!labels.empty()) return labels;
  std::vector<std::vector<std::string>> seen;
  for (size_t k = 0; k < test.size() && k < test_labels.size(); ++k) {
    const int32_t c = test[k].label_class;
    // A negative class has no slot in the list.
    if (c < 0) continue;
    // Grows on demand: meeting class 3 first makes four slots, and 0 to 2 stay empty until a
    // series of theirs comes.
    if (seen.size() <= static_cast<size_t>(c)) seen.resize(static_cast<size_t>(c) + 1);
    std::vector<std::string>& of_class = seen[static_cast<size_t>(c)];
    if (std::find(of_class.begin(), of_class.end(), test_labels[k]) == of_class.end()) of_class.push_back(test_labels[k]);
  }
  for (const std::vector<std::string>& of_class : seen) {
    std::string text;
    for (const std::string& label : of_class) text += (text.empty() ? "" : " or ") + label;
    labels.push_back(text);
  }
  return labels;
}

}  // namespace ardel

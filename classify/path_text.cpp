/*
 * Writes out how a case came to its class, for a tree or for a forest. A tree's path becomes one
 * line per step and one for the leaf. For a forest each tree walks the case in its own view, its
 * lines are held back under a prefix while the votes are gathered, and the text then gives the
 * votes, the paths and the winning class. The winner comes from the same vote function that
 * callers can use on bare predictions.
 */
#include "classify/path_text.h"

#include <cstdarg>
#include <cstdio>
#include <map>

#include "series/series_view.h"

namespace ardel {
namespace {

// printf's text as a string, of any length (a split distance of 300 digits included).
__attribute__((format(printf, 1, 2))) std::string printed(const char* format, ...) {
  // Formatting happens twice, first to learn the length and then to write. The first pass uses up
  // its argument list, so the second needs a copy taken beforehand.
  std::va_list arguments, again;
  va_start(arguments, format);
  va_copy(again, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  // A formatting error gives a negative size and so an empty string.
  std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  // The size passed counts the terminating null, which lands on the string's own; without the + 1
  // the last character would be cut off.
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// Every line of `text` with `prefix` before it.
std::string prefixed(const std::string& text, const std::string& prefix) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    // The newline stays with its line, so text ending in one gets no extra prefix after it, and a
    // last line without one is still taken whole.
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    out += prefix;
    out.append(text, at, next - at);
    at = next;
  }
  return out;
}

}  // namespace

std::string path_text(const Path& path, int32_t k, const Series& series, int32_t label_class, bool several_channels) {
  std::string text = printed("Path of series %d:\n", k);
  for (const PathStep& step : path.steps) {
    // Channels count from 0 in the step and from 1 in the text.
    const std::string channel = several_channels ? "channel " + std::to_string(step.channel + 1) + " , " : "";
    if (no_match(step))
      text += printed("node %lld : %slength %d , no match : %s , split distance %lf , %s\n",
                      static_cast<long long>(step.node), channel.c_str(), step.length,
                      no_match_reason(step, series.length).c_str(), step.split_distance,
                      step.lower ? "lower" : "upper");
    else
      // A raw match's distance is in the series' own units, and says so.
      text += printed("node %lld : %slength %d , start %d , %s %lf , split distance %lf , %s\n",
                      static_cast<long long>(step.node), channel.c_str(), step.length, step.start,
                      step.distance_kind == ShapeletDistance::raw ? "raw distance" : "distance", step.distance,
                      step.split_distance, step.lower ? "lower" : "upper");
  }
  text += printed("leaf %lld : predicted class %d , class of the series %d\n", static_cast<long long>(path.leaf),
                  path.predicted_class, label_class);
  return text;
}

// The map goes through the classes in ascending order and only a strictly larger count replaces
// the best, so the lowest class wins a tie: predictions 2, 0, 2, 0 give 0. No predictions also
// give 0.
int32_t forest_vote(const std::vector<int32_t>& predictions) {
  std::map<int32_t, int32_t> votes;
  for (const int32_t c : predictions) votes[c] += 1;
  int32_t best = 0, most = 0;
  for (const auto& [c, count] : votes)
    if (count > most) {
      best = c;
      most = count;
    }
  return best;
}

// Classifier t must be the one made from the forest's tree t, and each predicted class must be
// below class_count, because the votes are indexed by it unchecked.
std::string forest_explanation(const ForestModel& forest, const std::vector<Classifier>& classifiers,
                               const std::vector<const Series*>& channels, int32_t k, int32_t class_count) {
  std::vector<int32_t> predictions;
  std::string trees;
  for (size_t t = 0; t < forest.trees.size(); ++t) {
    // The tree reads every channel of the case in its own view, as the classification does.
    const ForestModel::Tree& tree = forest.trees[t];
    std::vector<Series> viewed;
    for (const Series* channel : channels) viewed.push_back(series_in_view(*channel, tree.view));
    // Pointers are taken only once viewed is complete, since growing it could move the series they
    // point to.
    std::vector<const Series*> in_view;
    for (const Series& channel : viewed) in_view.push_back(&channel);
    const Path path = explain_case(classifiers[t], in_view);
    predictions.push_back(path.predicted_class);
    // The length shown for a step without a match is that of the series in this tree's view, while
    // the true class comes from the case itself.
    trees += prefixed(path_text(path, k, viewed[0], channels[0]->label_class, forest.channel_count > 1),
                      "tree " + std::to_string(t + 1) + ": ");
  }
  // One slot per class, so classes without a vote are listed too, with 0 votes.
  std::vector<int32_t> votes(static_cast<size_t>(class_count), 0);
  for (const int32_t c : predictions) votes[static_cast<size_t>(c)] += 1;
  std::string text = printed("Votes of series %d (%zu trees):\n", k, predictions.size());
  for (int32_t c = 0; c < class_count; ++c) {
    const int32_t n = votes[static_cast<size_t>(c)];
    text += printed("class %d : %d %s\n", c, n, n == 1 ? "vote" : "votes");
  }
  text += trees;
  const int32_t predicted = forest_vote(predictions);
  const int32_t most = votes[static_cast<size_t>(predicted)];
  // The winner counts itself, so 1 means no tie: votes of 3, 3 and 1 give 2, and the last line
  // then mentions the tie.
  int32_t tied = 0;
  for (const int32_t n : votes) tied += n == most ? 1 : 0;
  // Of equally many votes the lowest class wins: the line says so where it decides.
  text += printed("forest : predicted class %d , class of the series %d%s\n", predicted, channels[0]->label_class,
                  tied > 1 ? printed(" (a tie of %d classes at %d votes: the lowest wins)", tied, most).c_str() : "");
  return text;
}

}  // namespace ardel

#include "forest/forest_reader.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <sstream>

#include "base/fatal.h"

namespace ardel {

namespace {
constexpr std::string_view kFirstLine = "ardel forest 1\n";
static_assert(kFirstLine.size() == kForestHeadBytes);
}

bool is_forest(std::string_view text) { return text.substr(0, kFirstLine.size()) == kFirstLine; }

namespace {

// The rest of a tree's "distance" line: "raw", "both", or "node F seed S" or "candidate F seed S"
// with F above 0 and below 1.
bool read_distance_choice(const std::string& rest, DistanceChoice& choice) {
  std::istringstream in(rest);
  std::string word, seed;
  if (!(in >> word)) return false;
  if (word == "raw" || word == "both") {
    choice.distance = word == "raw" ? ShapeletDistance::raw : ShapeletDistance::normalised;
    choice.mix = word == "raw" ? DistanceMix::fixed : DistanceMix::both;
    return !(in >> word);
  }
  const std::optional<DistanceMix> mix = mix_of_name(word);
  if (!mix || (*mix != DistanceMix::node && *mix != DistanceMix::candidate)) return false;
  choice.mix = *mix;
  if (!(in >> choice.raw_share >> seed >> choice.seed) || seed != "seed" || !(choice.raw_share > 0.0) ||
      !(choice.raw_share < 1.0))
    return false;
  return !(in >> word);
}

}  // namespace

std::string read_forest(const std::string& text, std::string_view file_name, ForestModel& forest,
                        Channels channels, std::string_view reader) {
  const std::string bad = "ERROR : bad forest file " + printable_name(file_name) + ": ";
  if (!is_forest(text)) return bad + "its first line is not \"ardel forest 1\"\n";
  std::istringstream in(text.substr(kFirstLine.size()));
  std::string word, line;
  long long count = 0;
  forest.channel_count = 1;
  if (!(in >> word)) return bad + "\"trees K\" was expected\n";
  if (word == "channels") {
    if (!(in >> count) || count < 2 || count > INT32_MAX) return bad + "\"channels D\" (D 2 or more) was expected\n";
    if (channels == Channels::one)
      return "ERROR : the forest file " + printable_name(file_name) + " is a forest of " + std::to_string(count) +
             " channels (learned from multivariate series): " + std::string(reader) +
             " reads forests of one channel only\n";
    forest.channel_count = static_cast<int32_t>(count);
    if (!(in >> word)) return bad + "\"trees K\" was expected\n";
  }
  if (word != "trees" || !(in >> count) || count < 1) return bad + "\"trees K\" was expected\n";
  forest.trees.clear();
  for (long long k = 1; k <= count; ++k) {
    const std::string which = bad + "tree " + std::to_string(k) + ": ";
    long long number = 0, size = 0, lines = 0;
    if (!(in >> word >> number) || word != "tree" || number != k) return which + "\"tree " + std::to_string(k) + "\" was expected\n";
    if (!(in >> word >> size) || word != "sample" || size < 1) return which + "\"sample m ...\" was expected\n";
    ForestModel::Tree tree;
    for (long long j = 0, index = 0; j < size; ++j) {
      if (!(in >> index)) return which + "its sample has fewer indices than it says\n";
      tree.sample.push_back(static_cast<int32_t>(index));
    }
    if (!(in >> word >> tree.lengths.min_length >> tree.lengths.max_length >> tree.lengths.step) || word != "lengths")
      return which + "\"lengths min max step\" was expected\n";
    if (!(in >> word) || word != "view" || !std::getline(in, line) || !read_view_text(line, tree.view, tree.dilation))
      return which + "\"view values\" or \"view differences\" was expected\n";
    if (!(in >> word)) return which + "\"records R\" was expected\n";
    if (word == "candidates") {
      // How the tree was grown; routing needs none of it.
      if (!(in >> tree.candidate_fraction >> word >> tree.candidate_seed) || word != "seed" ||
          !(tree.candidate_fraction > 0.0 && tree.candidate_fraction < 1.0))
        return which + "\"candidates F seed S\" was expected\n";
      if (!(in >> word)) return which + "\"records R\" was expected\n";
    }
    if (word == "distance") {
      if (!std::getline(in, line) || !read_distance_choice(line, tree.distances))
        return which + "\"distance raw\", \"distance both\" or \"distance node|candidate F seed S\" was expected\n";
      if (!(in >> word)) return which + "\"records R\" was expected\n";
    }
    if (word != "records" || !(in >> lines) || lines < 1) return which + "\"records R\" was expected\n";
    std::getline(in, line);
    std::string records;
    for (long long l = 0; l < lines; ++l) {
      if (!std::getline(in, line)) return which + "the file ends inside its records\n";
      records += line + "\n";
    }
    std::istringstream tree_text(records);
    // A tree of the forest reads the forest's channels, no other number.
    TreeReadResult read = read_tree_file(tree_text, std::string(file_name) + ", tree " + std::to_string(k),
                                         forest.channel_count > 1 ? Channels::several : Channels::one,
                                         forest.channel_count > 1 ? "a forest of several channels" : "a forest");
    if (!read.error.empty()) return read.error;
    if (read.model.channel_count != forest.channel_count)
      return which + "its records are a tree of " + std::to_string(read.model.channel_count) +
             (read.model.channel_count == 1 ? " channel" : " channels") + ", not of the forest's " +
             std::to_string(forest.channel_count) + "\n";
    tree.model = std::move(read.model);
    forest.trees.push_back(std::move(tree));
  }
  if (in >> word) return bad + "it goes on after its last tree\n";
  return {};
}

}  // namespace ardel

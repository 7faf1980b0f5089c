#include "classify/tree_files.h"

#include <fstream>
#include <iterator>
#include <streambuf>
#include <utility>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "input/input_file.h"

namespace ardel {
namespace {

// The bytes already read from a stream, then the rest of it: a file is looked at once, so
// that one that is no text (a device) is refused by the tree reader as before, not read whole.
class Replay final : public std::streambuf {
 public:
  Replay(std::string head, std::streambuf* rest) : head_(std::move(head)), rest_(rest) {
    setg(head_.data(), head_.data(), head_.data() + head_.size());
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::streamsize got = rest_->sgetn(buffer_, sizeof buffer_);
    if (got <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string head_;
  std::streambuf* rest_;
  char buffer_[4096];
};

}  // namespace

ForestModel load_trees(const std::string& name, bool& forest_file, std::string_view reader,
                       std::string_view forest_note, Channels channels) {
  std::ifstream in;
  if (!open_input_file(name, in)) {
    say_cannot_read(name);
    fatal("ERROR : cannot open the tree file " + printable_name(name) + "\n", Reason::said);
  }
  std::string head(kForestHeadBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  in.clear();
  Replay replay(head, in.rdbuf());
  std::istream file(&replay);
  ForestModel forest;
  forest_file = is_forest(head);
  if (forest_file) {
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (const std::string problem = read_forest(text, name, forest, channels, reader); !problem.empty()) fatal(problem);
    return forest;
  }
  TreeReadResult tree = read_tree_file(file, name, channels, reader, forest_note);
  if (!tree.error.empty()) fatal(tree.error);
  ForestModel::Tree only;
  only.model = std::move(tree.model);
  forest.trees.push_back(std::move(only));
  return forest;
}

}  // namespace ardel

/*
 * Turns the forest program's command line into settings and input, grows the trees and writes them
 * to one file. read_forest_command parses the forest's own options itself and passes the remaining
 * words to the learners' read_learner_input; the length grid that comes back is then needed to
 * settle the forest's settings. The run plans the trees, creates the file, prints the report,
 * grows and saves, in that order, so that an unwritable file is noticed before the long work. The
 * TreeFile made by create_forest_file stays open across the growth and is committed by
 * save_forest.
 */
#include "apps/forest_command.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "base/progress_line.h"
#include "base/run_clock.h"
#include "forest/forest_file.h"
#include "input/command_line.h"
#include "tree/tree_file.h"

namespace ardel {
namespace {

// The largest --trees that is accepted; 100000 passes and 100001 is refused.
constexpr int32_t kMostTrees = 100000;
// Handed to unknown() when an option is refused. An option added to the chain in
// read_forest_command has to be added here, in usage_lines and in usage_text as well.
constexpr std::string_view kOptions =
    "--trees=K, --seed=S, --max-samples=F, --bootstrap, --no-bootstrap, --candidates=F, --dilations=E,..., "
    "--raw-share=F, --raw-draw=W, --classic, --max-depth=D, --threads=T and --help";

// The usage lines, optional arguments in brackets.
std::string usage_lines(std::string_view program) {
  const std::string name(program);
  // "usage: " is 7 characters and the space after the name one more, so continuation lines start
  // under the first argument: 20 spaces for the 12 letters of "ardel_forest".
  const std::string indent(8 + name.size(), ' ');
  return "usage: " + name + " train_file N C [maxln [minln [stepsize]]] [--trees=K] [--seed=S]\n" + indent +
         "[--max-samples=F] [--bootstrap | --no-bootstrap] [--candidates=F] [--dilations=E,...]\n" + indent +
         "[--raw-share=F] [--raw-draw=W] [--classic] [--max-depth=D] [--threads=T]\n";
}

// Some defaults are spliced in from constants, but those of --candidates, --dilations, --raw-share
// and --raw-draw are plain text here and have to be edited by hand when the settings change.
std::string usage_text(const std::string& program) {
  return usage_lines(program) + "\n"
         "Grows a forest of exact shapelet trees from the first N series of train_file and writes it\n"
         "to train_file_forest. Each tree is the matrix search's tree of its own draw of the series,\n"
         "on its own length grid (the given one from an offset below the step), on the values (odd\n"
         "trees) or their first differences (even trees), each node exact over the candidates it\n"
         "searches.\n\n" + series_arguments_help() +
         "  stepsize     step between a tree's shapelet lengths (default: " + std::to_string(kDefaultForestStep) + ")\n\n"
         "options:\n"
         "  --trees=K        trees in the forest (default: " + std::to_string(kDefaultTrees) + ")\n"
         "  --seed=S         the seed of every tree's draws (default: 0)\n"
         "  --max-samples=F  series per tree, as a share of N, above 0 and at most 1 (default: every\n"
         "                   series, at most " + std::to_string(kDefaultMostSeries) + ")\n"
         "  --bootstrap      draw each tree's series with replacement (default: without)\n"
         "  --no-bootstrap   draw each tree's series without replacement\n"
         "  --candidates=F   each node searches the candidates of a draw of F of its series (at least\n"
         "                   one), above 0 and at most 1 (default: 0.02)\n"
         "  --dilations=E,.. trees 1 and 2 read every E1-th value, 3 and 4 every E2-th, ... in turn,\n"
         "                   from a phase of their own, on lengths divided by E; a dilation that leaves\n"
         "                   the longest length fewer than 8 values is left out (default: 1,2,4,8,16)\n"
         "  --raw-share=F    the share, from 0 to 1, of candidates compared by the raw distance (the\n"
         "                   values as they are, levels and amplitudes counting) instead of the\n"
         "                   z-normalised one (shapes alone) (default: 0.5, or 0 where every training\n"
         "                   series has one mean and one deviation)\n"
         "  --raw-draw=W     that share drawn by whole trees (tree), whole nodes (node), candidate\n"
         "                   series within every node (candidate), or whole trees that try every\n"
         "                   candidate with each distance (both) (default: candidate)\n"
         "  --classic        the classic forest: 100 trees, a bootstrap of 0.75 N, every candidate of\n"
         "                   every node, every value (the other options change it)\n"
         "  --max-depth=D    leaves at most D levels below the root (default: no limit)\n"
         "  --threads=T      threads in all (default and 0: every core; at most " + std::to_string(kMaxThreads) + ")\n"
         "  --help, -h       print this text and exit\n";
}

// The value of "--name=value" when the word is that option.
bool option_value(std::string_view word, std::string_view name, std::string_view& value) {
  // `name` includes the equals sign, so "--trees" without a value does not match, while "--trees="
  // matches with an empty value that the number readers then refuse. `value` is left alone when
  // the word does not match, and otherwise points into the word's own characters.
  if (word.substr(0, name.size()) != name) return false;
  value = word.substr(name.size());
  return true;
}

// Accepts the text only when from_chars consumes all of it: "25x" stops early and is refused,
// unlike read_integer, which takes it as 25. A leading space or plus sign is refused too, a number
// too large for the type comes back as an error instead of wrapping, and an unsigned type takes no
// minus sign. Both limits are inclusive.
template <typename Number>
Number whole_number(std::string_view text, std::string_view option, Number least, Number most) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < least || value > most)
    raise_fatal("ERROR!!! " + std::string(option) + " must be a whole number from " + std::to_string(least) +
                " to " + std::to_string(most) + ", not \"" + printable_name(text) + "\"\n");
  return value;
}

double share(std::string_view text, std::string_view option, bool zero_allowed = false) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Phrased as what must hold, not as what is out of range, because from_chars also reads "nan":
  // each comparison with it is false, so it is refused. Zero passes for --raw-share, where it
  // means no raw candidates, but not for --max-samples or --candidates.
  const bool in_range = zero_allowed ? value >= 0.0 && value <= 1.0 : value > 0.0 && value <= 1.0;
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !in_range)
    raise_fatal("ERROR!!! " + std::string(option) + " must be a number " +
                (zero_allowed ? "from 0 to 1" : "above 0 and at most 1") + ", not \"" + printable_name(text) +
                "\"\n");
  return value;
}

// The names themselves are known to raw_draw_of_name; the message repeats them, so a new one has
// to be added in both.
RawDraw raw_draw(std::string_view text) {
  const std::optional<RawDraw> draw = raw_draw_of_name(text);
  if (!draw)
    raise_fatal("ERROR!!! --raw-draw must be tree, node, candidate or both, not \"" + printable_name(text) + "\"\n");
  return *draw;
}

// "1,2,4": whole numbers from 1 to 64, at least one and at most kMostDilations.
std::vector<int32_t> dilation_list(std::string_view text) {
  std::vector<int32_t> dilations;
  // Each round cuts one item off the front: "1,2,4" yields 1, then 2, then 4, where no comma is
  // left and the list is returned. An empty text or a trailing comma leaves an empty item, which
  // whole_number refuses. The size is checked before the item is added, so exactly kMostDilations
  // items still pass.
  for (;;) {
    const size_t comma = text.find(',');
    if (dilations.size() == static_cast<size_t>(kMostDilations))
      raise_fatal("ERROR!!! --dilations takes at most " + std::to_string(kMostDilations) + " dilations\n");
    dilations.push_back(whole_number<int32_t>(text.substr(0, comma), "--dilations", 1, 64));
    if (comma == std::string_view::npos) return dilations;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

std::string forest_help(const std::string& program) { return usage_text(program); }

ForestCommand read_forest_command(const std::string& program, int argc, const char* const* argv,
                                  Channels channels) {
  ForestCommand command;
  // The classic forest, or today's defaults; the other options change either.
  ForestChoices choices;
  // The command line as the learners' reader will see it: the program name, the positional words
  // and --threads, in their order. "ardel_forest train.txt 100 2 --trees=20 --threads=4" leaves
  // five words, without --trees. The pointers are argv's own, so nothing is copied.
  std::vector<const char*> rest;
  for (int k = 0; k < argc; ++k) {
    const std::string_view word = argv[k];
    std::string_view value;
    // Word 0 is kept whatever it looks like, since read_arguments expects the program name there.
    // Choices are merely recorded in this loop and resolved by forest_settings afterwards, so
    // --classic may stand before or after the options that change it. Of a repeated option, or of
    // --bootstrap and --no-bootstrap, the last one wins.
    if (k == 0 || !is_option(word) || option_value(word, "--threads=", value))
      rest.push_back(argv[k]);
    else if (word == "--classic")
      choices.classic = true;
    else if (option_value(word, "--trees=", value))
      choices.trees = whole_number<int32_t>(value, "--trees", 1, kMostTrees);
    else if (option_value(word, "--seed=", value))
      choices.seed = whole_number<uint64_t>(value, "--seed", 0, UINT64_MAX);
    else if (option_value(word, "--max-samples=", value))
      choices.max_samples = share(value, "--max-samples");
    else if (word == "--bootstrap")
      choices.bootstrap = true;
    else if (option_value(word, "--dilations=", value))
      choices.dilations = dilation_list(value);
    else if (option_value(word, "--candidates=", value))
      choices.candidates = share(value, "--candidates");
    else if (option_value(word, "--raw-share=", value))
      choices.raw_share = share(value, "--raw-share", true);
    else if (option_value(word, "--raw-draw=", value))
      choices.raw_draw = raw_draw(value);
    else if (word == "--no-bootstrap")
      choices.bootstrap = false;
    else if (option_value(word, "--max-depth=", value))
      choices.max_depth = whole_number<int32_t>(value, "--max-depth", 0, kDeepestLimit);
    else {
      const std::string usage = usage_lines(invoked_name());
      std::fputs(usage.c_str(), stderr);
      // The word after the refused option goes along for the message, or null when the option ends
      // the line.
      raise_fatal(unknown(word, kOptions, k + 1 < argc ? argv[k + 1] : nullptr));
    }
  }
  // Bad forest options have failed by now, before the training file is opened.
  command.input = read_learner_input(program, static_cast<int>(rest.size()), rest.data(), kDefaultForestStep,
                                     channels, usage_lines(invoked_name()));
  ForestSettings& settings = command.settings;
  // Has to follow the reading: without a maxln the grid's longest length comes from the series
  // themselves.
  settings = forest_settings(choices, command.input.lengths);
  if (settle_raw_share(settings, command.input.series, command.input.other_channels))
    tell("the training series share one level and one scale: the forest compares their shapes alone "
         "(--raw-share=F mixes in the raw distance)");
  return command;
}

// Drops the five characters of "_tree" that read_learner_input appended: "train.txt_tree" becomes
// "train.txt_forest". A tree_name built with another ending would lose part of the file's name.
std::string forest_file_name(const LearnerInput& input) {
  return input.tree_name.substr(0, input.tree_name.size() - 5) + "_forest";
}

// The headline takes its series count from the first plan, or 0 without plans, while each tree's
// line gives its own. Options that change nothing are left out of a line: a dilation of 1, a
// candidate fraction of 1, a fixed distance other than raw, and a negative depth limit, which
// means no limit.
void print_forest_report(const ForestSettings& settings, const std::vector<TreePlan>& plans) {
  std::printf("Forest of %d trees, seed %llu, each on %s of %d series", settings.trees,
              static_cast<unsigned long long>(settings.seed), settings.bootstrap ? "a bootstrap" : "a draw",
              plans.empty() ? 0 : static_cast<int>(plans.front().sample.size()));
  if (settings.max_depth >= 0) std::printf(", depth at most %d", settings.max_depth);
  std::printf("\n\n");
  for (size_t k = 0; k < plans.size(); ++k) {
    const TreePlan& plan = plans[k];
    // Trees are numbered from 1 here, although plans are indexed from 0.
    std::printf("Tree %zu : %zu series , lengths %d to %d step %d , %s", k + 1, plan.sample.size(),
                plan.lengths.min_length, plan.lengths.max_length, plan.lengths.step,
                plan.view.kind == SeriesView::values ? "values" : "first differences");
    if (plan.view.dilation.every > 1) std::printf(" , dilation %d phase %d", plan.view.dilation.every, plan.view.dilation.from);
    if (plan.candidate_fraction < 1.0) std::printf(" , candidates of %g of each node's series", plan.candidate_fraction);
    const DistanceChoice& distances = plan.distances;
    if (distances.mix == DistanceMix::fixed && distances.distance == ShapeletDistance::raw)
      std::printf(" , raw distance");
    if (distances.mix == DistanceMix::both) std::printf(" , both distances");
    if (distances.mix == DistanceMix::node) std::printf(" , raw distance in %g of its nodes", distances.raw_share);
    if (distances.mix == DistanceMix::candidate)
      std::printf(" , raw distance for %g of each node's candidate series", distances.raw_share);
    std::printf("\n");
  }
  // Out before the trees grow, as a learner's node reports are before its tree: a standard
  // output nobody reads (SIGPIPE) ends the run with the earlier forest file as it was.
  std::fflush(stdout);
}

// The file is named and opened first, then its head is written and the stream tested, so a failed
// write is reported from here and not after the trees have grown.
void create_forest_file(TreeFile& file, const LearnerInput& input, size_t tree_count, int32_t channel_count) {
  create_tree_file(file, forest_file_name(input), input.word_classes, FileKind::forest);
  // Cleared so that an error number left by an earlier call is not taken for the reason of this
  // write.
  errno = 0;
  write_forest_head(file.out, tree_count, channel_count);
  if (!file.out) cannot_write_tree_file(file);
}

void save_forest(TreeFile& file, const std::vector<GrownTree>& trees) {
  errno = 0;
  write_forest_trees(file.out, trees);
  // The stream is tested before the commit, so that a forest cut short by a failed write is not
  // put in place of the earlier file.
  if (!file.out) cannot_write_tree_file(file);
  commit_tree_file(file);
}

namespace {

int run(int argc, const char* const* argv, SearchStep search_step) {
  if (asks_for_help(argc, argv)) {
    std::fputs(forest_help("ardel_forest").c_str(), stdout);
    return 0;
  }
  const ForestCommand command = read_forest_command("ardel_forest", argc, argv, Channels::several);
  const LearnerInput& input = command.input;
  // Reading the series is not part of the total time, which starts here and runs until the forest
  // is saved.
  const double t1 = elapsed_milliseconds();
  // Started before create_forest_file, so that a failure to start the threads comes before any
  // file is created.
  const std::unique_ptr<WorkerPool> workers = start_threads(input.threads);
  const std::vector<TreePlan> plans = plan_forest(static_cast<int32_t>(input.series.size()), command.settings);
  TreeFile file;
  // The first channel is held in input.series and not in other_channels, hence the one added; a
  // plain single-channel file gives 1.
  create_forest_file(file, input, plans.size(), static_cast<int32_t>(input.other_channels.size()) + 1);
  print_forest_report(command.settings, plans);
  ProgressLine progress;
  // The trees are held in memory until all are grown, and save_forest then writes them in one go
  // after the head.
  const std::vector<GrownTree> trees =
      grow_forest(input.series, input.other_channels, plans, search_step, *workers, progress);
  save_forest(file, trees);
  const double t2 = elapsed_milliseconds();
  std::printf("\nTotal Execution Time : %lf\n\n", (t2 - t1) / 1000);
  std::fflush(stdout);
  tell("wrote the forest to " + printable_name(file.name));
  return 0;
}

}  // namespace

// The search step is a parameter, so the planning, file and report code here does not depend on
// which node search the program chose.
int run_forest(int argc, const char* const* argv, SearchStep search_step) {
  return run_or_fail([&] { return run(argc, argv, search_step); }, "the training series or the forest");
}

}  // namespace ardel

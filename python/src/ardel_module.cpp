// The compiled half of the Python package: grows a tree from arrays with the learners' own
// node building, and routes and draws trees with the classifier's and the drawing's code.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "base/progress_line.h"
#include "base/version.h"
#include "base/worker_pool.h"
#include "classify/classify.h"
#include "input/input_file.h"
#include "input/number_parse.h"
#include "input/training_reader.h"
#include "forest/forest.h"
#include "forest/forest_file.h"
#include "forest/forest_reader.h"
#include "search_bound/bounded_search.h"
#include "search_matrix/exhaustive_search.h"
#include "series/length_grid.h"
#include "series/series.h"
#include "series/series_view.h"
#include "series/shapelet_distance.h"
#include "tree/build_node.h"
#include "tree/tree_file.h"
#include "tree/tree_reader.h"
#include "tree_svg/explain_svg.h"
#include "tree_svg/importance.h"
#include "tree_svg/importance_svg.h"
#include "tree_svg/tree_svg.h"

namespace py = pybind11;

namespace ardel {
namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// One series from a 1-D array, checked as the reader checks a line of a file; `channel` (from
// 1, 0 for none) names its channel in a message.
Series series_from(const Array& array, size_t index, int32_t label_class, int32_t channel = 0) {
  const std::string which =
      "series " + std::to_string(index) + (channel > 0 ? ", channel " + std::to_string(channel) + "," : "");
  if (array.ndim() != 1) throw py::value_error(which + " is not one-dimensional");
  if (array.size() < 1) throw py::value_error(which + " has no values");
  if (array.size() > std::numeric_limits<int32_t>::max())
    throw py::value_error(which + " has more values than a 32-bit count holds");
  const double* values = array.data();
  for (py::ssize_t k = 0; k < array.size(); ++k) {
    if (!std::isfinite(values[k]))
      throw py::value_error(which + ", value " + std::to_string(k) + ": NaN or infinity");
    if (!value_squarable(values[k]))
      throw py::value_error(which + ", value " + std::to_string(k) + " " + kUnsquarableValue);
  }
  if (const std::string problem = series_values_problem(values, static_cast<size_t>(array.size()));
      !problem.empty())
    throw py::value_error(which + ": " + problem);
  return make_series(label_class, static_cast<int32_t>(array.size()), values, static_cast<int32_t>(index));
}

// Every array as a series; `classes` gives their classes, or is empty for class 0 throughout.
std::vector<Series> series_from(const std::vector<Array>& arrays, const std::vector<int32_t>& classes) {
  std::vector<Series> series;
  series.reserve(arrays.size());
  for (size_t k = 0; k < arrays.size(); ++k)
    series.push_back(series_from(arrays[k], k, classes.empty() ? 0 : classes[k]));
  return series;
}

// The cases' channels after their first, `others[d - 1]` holding channel d (from 0) of every case,
// each with its case's class and index, of its case's length.
OtherChannels channels_from(const std::vector<std::vector<Array>>& others, const std::vector<Series>& first) {
  OtherChannels channels;
  for (size_t d = 0; d < others.size(); ++d) {
    const auto number = static_cast<int32_t>(d) + 2;
    if (others[d].size() != first.size())
      throw py::value_error("channel " + std::to_string(number) + " has " + std::to_string(others[d].size()) +
                            " series, the first " + std::to_string(first.size()));
    std::vector<Series> channel;
    channel.reserve(first.size());
    for (size_t k = 0; k < first.size(); ++k) {
      channel.push_back(series_from(others[d][k], k, first[k].label_class, number));
      if (channel.back().length != first[k].length)
        throw py::value_error("series " + std::to_string(k) + " has channels of different lengths (" +
                              std::to_string(first[k].length) + " and " + std::to_string(channel.back().length) +
                              " values)");
    }
    channels.push_back(std::move(channel));
  }
  return channels;
}

// Runs `body` on a thread of its own with the GIL released; every tenth of a second the
// caller's thread looks for signals, and a Ctrl-C requests `cancel`, which the search sees at
// its next check, and surfaces as KeyboardInterrupt once the body has stopped.
template <typename Body>
void run_interruptibly(StopToken& cancel, Body&& body) {
  std::packaged_task<void()> task(std::forward<Body>(body));
  std::future<void> finished = task.get_future();
  bool interrupted = false;
  {
    py::gil_scoped_release release;
    std::thread runner(std::move(task));
    while (finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      if (interrupted) continue;
      py::gil_scoped_acquire acquire;
      if (PyErr_CheckSignals() != 0) {
        interrupted = true;
        cancel.request();
      }
    }
    runner.join();
  }
  if (interrupted) throw py::error_already_set();
  try {
    finished.get();
  } catch (const FatalError& failure) {
    std::string message = failure.what();
    while (!message.empty() && message.back() == '\n') message.pop_back();
    throw std::runtime_error(message);
  }
}

py::dict summary_dict(const NodeSummary& node) {
  py::dict d;
  d["node"] = node.node_number;
  d["leaf"] = node.leaf;
  d["n_series"] = node.series_count;
  if (node.leaf) {
    d["class_code"] = node.label_class;
    py::dict classes;
    for (const auto& [code, count] : node.leaf_classes) classes[py::int_(code)] = count;
    d["class_counts"] = classes;
    return d;
  }
  d["entropy"] = node.entropy;
  d["channel"] = node.channel + 1;
  d["series"] = node.source_series;
  d["start"] = node.start;
  d["length"] = node.length;
  d["gain"] = node.gain;
  d["gap"] = node.gap;
  d["split_distance"] = node.split_distance;
  d["split_position"] = node.split_position;
  d["total_candidates"] = node.counters.total_candidates;
  d["pruned_candidates"] = node.counters.pruned_candidates;
  d["bhool_count"] = node.counters.bound_violations;
  d["bound_seconds"] = node.counters.bound_time;
  d["seconds"] = node.seconds;
  return d;
}

std::unique_ptr<WorkerPool> start_pool(int32_t threads) {
  if (threads < 1) throw py::value_error("the number of threads must be at least 1");
  try {
    return std::make_unique<WorkerPool>(threads);
  } catch (const std::system_error& failure) {
    throw std::runtime_error("cannot start " + std::to_string(threads) + " threads: " + failure.what());
  }
}

// The training set's checks of both learners' entry points: one class per series, at least
// two series, lengths and step of at least 1, class codes not negative.
void check_training_set(const std::vector<Array>& arrays, const std::vector<int32_t>& classes, int32_t min_length,
                        int32_t step) {
  if (arrays.size() != classes.size()) throw py::value_error("one class per series is needed");
  if (arrays.size() < 2) throw py::value_error("at least 2 series are needed");
  if (arrays.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw py::value_error("more series than a 32-bit count holds");
  if (min_length < 1 || step < 1) throw py::value_error("min_length and step must be at least 1");
  for (const int32_t c : classes)
    if (c < 0) throw py::value_error("class codes must not be negative");
}

// How every node of a tree meets windows, as the learners' --distance names it: "normalised"
// or "raw" for every candidate, "both" for each candidate with each distance.
DistanceChoice distance_choice(const std::string& distance) {
  DistanceChoice choice;
  if (distance == "both") {
    choice.mix = DistanceMix::both;
    return choice;
  }
  const std::optional<ShapeletDistance> one = distance_of_name(distance);
  if (!one) throw py::value_error("distance must be \"normalised\", \"raw\" or \"both\", not \"" + distance + "\"");
  choice.distance = *one;
  return choice;
}

// Grows the tree of `arrays` with class codes `classes` (0..k-1); max_length < 0 is the
// longest series; `verbose` writes the progress lines of the programs off a terminal, and the
// last count. Returns the tree file's text and, in pre-order, every node's figures.
py::dict grow(const std::vector<Array>& arrays, const std::vector<int32_t>& classes,
              int32_t min_length, int32_t max_length, int32_t step, const std::string& method,
              int32_t threads, int32_t max_depth, bool verbose, const std::vector<std::vector<Array>>& others,
              const std::string& distance) {
  check_training_set(arrays, classes, min_length, step);
  if (threads < 1) throw py::value_error("the number of threads must be at least 1");
  if (max_depth < -1) throw py::value_error("max_depth must be at least 0");
  SearchStep search_step = nullptr;
  if (method == "direct") search_step = make_bounded_search;
  else if (method == "matrix") search_step = make_exhaustive_search;
  else throw py::value_error("method must be \"matrix\" or \"direct\", not \"" + method + "\"");
  const DistanceChoice distances = distance_choice(distance);

  const std::vector<Series> series = series_from(arrays, classes);
  const OtherChannels other_channels = channels_from(others, series);
  const LengthGrid lengths{min_length, max_length < 0 ? length_range(series).longest : max_length, step};

  const std::unique_ptr<WorkerPool> workers = start_pool(threads);
  std::ostringstream tree;
  const std::string tree_name = "(in memory)";
  std::vector<NodeSummary> summaries;
  StopToken cancel;
  if (!other_channels.empty()) append_channels_line(tree, static_cast<int32_t>(other_channels.size()) + 1);
  run_interruptibly(cancel, [&] {
    ProgressLine progress(verbose ? ProgressLine::Mode::lines : ProgressLine::Mode::silent);
    TreeBuild build{{lengths, search_step}, {tree, tree_name, progress, nullptr, &summaries}, *workers, &cancel};
    build.growth.max_depth = max_depth;
    build.growth.other_channels = &other_channels;
    build.growth.distances = distances;
    grow_tree(build, series);
    progress.finish();
  });
  py::list nodes;
  for (const NodeSummary& node : summaries) nodes.append(summary_dict(node));
  py::dict result;
  result["tree"] = tree.str();
  result["nodes"] = nodes;
  return result;
}

// A forest as Python takes it: its forest file's text (as ardel_forest writes it), its channels
// and, per tree, its draws and records.
py::dict forest_dict(const std::vector<GrownTree>& trees, int32_t channel_count) {
  std::ostringstream file;
  write_forest(file, trees, channel_count);
  py::list each;
  for (const GrownTree& tree : trees) {
    py::dict d;
    d["sample"] = tree.plan.sample;
    d["min_length"] = tree.plan.lengths.min_length;
    d["max_length"] = tree.plan.lengths.max_length;
    d["step"] = tree.plan.lengths.step;
    d["view"] = view_text(tree.plan.view);
    d["records"] = tree.records;
    each.append(d);
  }
  py::dict result;
  result["forest"] = file.str();
  result["channels"] = channel_count;
  result["trees"] = each;
  return result;
}

// Grows a forest of `trees` trees (the forest program's draws, views, distances and searches) and
// returns it as forest_dict gives it; `verbose` as for grow.
py::dict grow_forest_of(const std::vector<Array>& arrays, const std::vector<int32_t>& classes, int32_t trees,
                        uint64_t seed, double max_samples, bool bootstrap, int32_t min_length, int32_t max_length,
                        int32_t step, int32_t max_depth, int32_t threads, double candidates,
                        const std::vector<int32_t>& dilations, double raw_share, const std::string& raw_draw,
                        const std::vector<std::vector<Array>>& others, bool verbose) {
  check_training_set(arrays, classes, min_length, step);
  if (trees < 1) throw py::value_error("the number of trees must be at least 1");
  // 0: the default draw, every series up to the default most.
  if (!(max_samples >= 0.0 && max_samples <= 1.0)) throw py::value_error("max_samples must be above 0 and at most 1");
  if (!(candidates > 0.0 && candidates <= 1.0)) throw py::value_error("candidates must be above 0 and at most 1");
  if (dilations.empty() || dilations.size() > static_cast<size_t>(kMostDilations))
    throw py::value_error("dilations must hold 1 to " + std::to_string(kMostDilations) + " dilations");
  for (const int32_t d : dilations)
    if (d < 1 || d > 64) throw py::value_error("every dilation must be from 1 to 64");
  if (max_depth < -1) throw py::value_error("max_depth must be at least 0");
  // kRawShareOfTheSet: the training set's own, as the forest program settles it.
  if (!(raw_share == kRawShareOfTheSet || (raw_share >= 0.0 && raw_share <= 1.0)))
    throw py::value_error("raw_share must be None or from 0 to 1");
  const std::optional<RawDraw> draw = raw_draw_of_name(raw_draw);
  if (!draw) throw py::value_error("raw_draw must be \"tree\", \"node\", \"candidate\" or \"both\", not \"" + raw_draw + "\"");
  const std::vector<Series> series = series_from(arrays, classes);
  const OtherChannels other_channels = channels_from(others, series);
  ForestChoices choices;
  choices.trees = trees;
  choices.seed = seed;
  if (max_samples > 0.0) choices.max_samples = max_samples;
  choices.bootstrap = bootstrap;
  choices.max_depth = max_depth;
  choices.candidates = candidates;
  choices.dilations = dilations;
  choices.raw_share = raw_share;
  choices.raw_draw = *draw;
  ForestSettings settings = forest_settings(
      choices, LengthGrid{min_length, max_length < 0 ? length_range(series).longest : max_length, step});
  settle_raw_share(settings, series, other_channels);
  const std::vector<TreePlan> plans = plan_forest(static_cast<int32_t>(series.size()), settings);
  const std::unique_ptr<WorkerPool> workers = start_pool(threads);
  std::vector<GrownTree> grown;
  StopToken cancel;
  run_interruptibly(cancel, [&] {
    ProgressLine progress(verbose ? ProgressLine::Mode::lines : ProgressLine::Mode::silent);
    grown = grow_forest(series, other_channels, plans, make_exhaustive_search, *workers, progress, &cancel);
    progress.finish();
  });
  py::dict forest = forest_dict(grown, static_cast<int32_t>(other_channels.size()) + 1);
  forest["raw_share"] = settings.raw_share;
  return forest;
}

// Every leaf's class c has a label, classes[c] >= 0 (every class below classes.size()).
void check_labelled(const TreeModel& model, const std::vector<int32_t>& classes) {
  for (const TreeRecord& record : model.records)
    if (record.leaf && classes[static_cast<size_t>(record.label_class)] < 0)
      throw py::value_error("a leaf of the tree holds class " + std::to_string(record.label_class) +
                            ", which none of the labels has");
}

// Reads a forest file's text as the classifier reads it, its leaves' classes below
// classes.size(), and writes each leaf of class c as of class classes[c]: the forest as
// forest_dict gives it. A problem is a ValueError of the classifier's message.
py::dict read_forest_of(const std::string& text, const std::string& name, const std::vector<int32_t>& classes) {
  ForestModel forest;
  std::string error = is_forest(text) ? read_forest(text, name, forest, Channels::several, "load_forest")
                                      : "ERROR : " + name + " is not a forest file";
  if (error.empty()) error = check_forest_leaf_classes(forest, name, static_cast<int32_t>(classes.size()));
  while (!error.empty() && error.back() == '\n') error.pop_back();
  if (!error.empty()) throw py::value_error(error);
  std::vector<GrownTree> trees;
  for (const ForestModel::Tree& tree : forest.trees) {
    check_labelled(tree.model, classes);
    GrownTree grown;
    grown.plan.sample = tree.sample;
    grown.plan.lengths = tree.lengths;
    grown.plan.view = tree.view;
    grown.plan.candidate_fraction = tree.candidate_fraction;
    grown.plan.candidate_seed = tree.candidate_seed;
    grown.plan.distances = tree.distances;
    grown.records = relabelled_records(tree, classes);
    trees.push_back(std::move(grown));
  }
  return forest_dict(trees, forest.channel_count);
}

// The OSError that Python's open raises for a file that cannot be opened (FileNotFoundError,
// IsADirectoryError, PermissionError, ...): the system's error number, its words, the name.
[[noreturn]] void raise_open_error(const std::string& path) {
  const int error = read_error_number(path);
  errno = error == 0 ? EIO : error;
  PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
  throw py::error_already_set();
}

// Every series of a file in any form the programs read, by their reader: the values as
// written and the labels (numbers when every label is one, whole numbers as int, else the
// words). The reader's message is a ValueError; a file that cannot be opened, the OSError of
// Python's open.
py::tuple load_series_file(const std::string& path) {
  std::ifstream in;
  if (!open_input_file(path, in)) raise_open_error(path);
  ReadResult read =
      read_training_file(in, kEverySeries, std::numeric_limits<int32_t>::max(), path, "file", Channels::several);
  std::string error = read.error;
  while (!error.empty() && error.back() == '\n') error.pop_back();
  if (!error.empty()) throw py::value_error(error);
  // A case of several channels is one (D, m) array, its channel d at row d.
  py::list arrays;
  for (size_t k = 0; k < read.series.size(); ++k) {
    const std::vector<const Series*> channels = case_channels(read.series, read.other_channels, k);
    const auto length = static_cast<py::ssize_t>(read.series[k].length);
    if (channels.size() == 1) {
      py::array_t<double> values(length);
      auto v = values.mutable_unchecked<1>();
      for (py::ssize_t t = 0; t < length; ++t) v(t) = read_value(*channels[0], static_cast<int32_t>(t));
      arrays.append(values);
      continue;
    }
    py::array_t<double> values({static_cast<py::ssize_t>(channels.size()), length});
    auto v = values.mutable_unchecked<2>();
    for (size_t d = 0; d < channels.size(); ++d)
      for (py::ssize_t t = 0; t < length; ++t)
        v(static_cast<py::ssize_t>(d), t) = read_value(*channels[d], static_cast<int32_t>(t));
    arrays.append(values);
  }
  std::vector<double> numbers;
  for (const std::string& label : read.labels) {
    double number = 0.0;
    if (parse_number(label, number) != NumberStatus::ok) break;
    numbers.push_back(number);
  }
  py::list labels;
  if (numbers.size() == read.labels.size()) {
    const bool whole = std::all_of(numbers.begin(), numbers.end(), [](double x) {
      return std::trunc(x) == x && std::fabs(x) < 9.0e15;
    });
    for (const double x : numbers) {
      if (whole) labels.append(py::int_(static_cast<long long>(x)));
      else labels.append(py::float_(x));
    }
  } else {
    for (const std::string& label : read.labels) labels.append(py::str(label));
  }
  return py::make_tuple(arrays, labels);
}

TreeModel parse_tree(const std::string& text, const std::string& name, int32_t class_count) {
  std::istringstream in(text);
  TreeReadResult read = read_tree_file(in, name, Channels::several, "ardel.ShapeletTreeClassifier.load_tree",
                                       "ardel.ShapeletTreeClassifier.load_tree reads one tree; "
                                       "ardel.ShapeletForestClassifier.load_forest reads forests");
  std::string error = read.error;
  if (error.empty() && class_count > 0) error = check_leaf_classes(read.model, name, class_count);
  while (!error.empty() && error.back() == '\n') error.pop_back();
  if (!error.empty()) throw py::value_error(error);
  return std::move(read.model);
}

// A tree file's text with each leaf of class c written as classes[c], every other line as it
// stands but for the carriage return of a CR LF line end. The records are found by the tree
// reader, so that every record it reads (with a channel or distance line or none) is relabelled
// alike. The file's problems, a leaf's class not below classes.size() among them, and a leaf of
// a class without a label (classes[c] < 0) are ValueErrors.
py::bytes relabel_tree(const std::string& text, const std::string& name, const std::vector<int32_t>& classes) {
  if (classes.empty()) throw py::value_error("a tree is relabelled with at least one class");
  ForestModel::Tree tree;
  tree.model = parse_tree(text, name, static_cast<int32_t>(classes.size()));
  check_labelled(tree.model, classes);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    tree.records.append(line).push_back('\n');
  }
  tree.records_line = 1;
  return py::bytes(relabelled_records(tree, classes));
}

// The tree's records in file order, as Python values.
py::list read_tree(const std::string& text, const std::string& name, int32_t class_count) {
  const TreeModel model = parse_tree(text, name, class_count);
  py::list records;
  for (const TreeRecord& record : model.records) {
    py::dict d;
    d["node"] = record.number;
    d["leaf"] = record.leaf;
    if (record.leaf) {
      d["class_code"] = record.label_class;
    } else {
      if (model.channel_count > 1) d["channel"] = record.channel + 1;
      d["length"] = record.length;
      d["distance"] = std::string(distance_name(record.distance));
      d["split_distance"] = record.split_distance;
      d["shapelet"] = py::array_t<double>(static_cast<py::ssize_t>(record.shapelet.size()),
                                          record.shapelet.data());
    }
    records.append(d);
  }
  return records;
}

// The channels of the series a tree was learned from.
int32_t tree_channels(const std::string& text) { return parse_tree(text, "tree", 0).channel_count; }

// A tree reads cases of its own channels only; one of several channels, unless `any_view` (a
// forest's tree, routed in its view of every channel), reads the values alone: the drawing of
// a path draws every channel's values as given.
void check_channels(const TreeModel& model, size_t channel_count, const std::string& view, bool any_view = false) {
  if (static_cast<size_t>(model.channel_count) != channel_count)
    throw py::value_error("the tree reads series of " + std::to_string(model.channel_count) +
                          " channels, not of " + std::to_string(channel_count));
  if (channel_count > 1 && !any_view && view != "values")
    throw py::value_error("a tree of several channels reads the values, not \"" + view + "\"");
}

// The view a tree reads its series in, from its text; a ValueError for any other text.
View read_view(const std::string& view) {
  View read;
  if (!read_view_text(view, read))
    throw py::value_error("view must be \"values\" or \"differences\" (with \"dilation E phase F\"), not \"" +
                          view + "\"");
  return read;
}

std::vector<Series> series_in_view(const std::vector<Array>& arrays, const std::vector<int32_t>& classes,
                                   const std::string& view) {
  return series_in_view(series_from(arrays, classes), read_view(view));
}

// Cases whose first channel is `arrays` (of `classes`) and whose later channels are `others`,
// every channel in `view`; a case's channels must be of one length as given.
struct CasesInView {
  std::vector<Series> first;
  OtherChannels others;
};

CasesInView cases_in_view(const std::vector<Array>& arrays, const std::vector<int32_t>& classes,
                          const std::vector<std::vector<Array>>& others, const std::string& view) {
  const View read = read_view(view);
  CasesInView cases{series_from(arrays, classes), {}};
  cases.others = channels_from(others, cases.first);
  cases.first = series_in_view(cases.first, read);
  if (!read.plain())
    for (std::vector<Series>& channel : cases.others) channel = series_in_view(channel, read);
  return cases;
}

// Per series its predicted class code and its leaf's node number.
py::tuple route(const std::string& text, const std::vector<Array>& arrays, const std::string& view,
                const std::vector<std::vector<Array>>& others) {
  const TreeModel model = parse_tree(text, "tree", 0);
  check_channels(model, others.size() + 1, view, true);
  const CasesInView cases = cases_in_view(arrays, {}, others, view);
  const std::vector<Series>& series = cases.first;
  const OtherChannels& other_channels = cases.others;
  py::array_t<int64_t> predicted(static_cast<py::ssize_t>(series.size()));
  py::array_t<int64_t> leaves(static_cast<py::ssize_t>(series.size()));
  auto p = predicted.mutable_unchecked<1>();
  auto l = leaves.mutable_unchecked<1>();
  {
    py::gil_scoped_release release;
    const Classifier classifier = make_classifier(model);
    for (size_t k = 0; k < series.size(); ++k) {
      const Route r = route_case(classifier, case_channels(series, other_channels, k));
      p(static_cast<py::ssize_t>(k)) = r.predicted_class;
      l(static_cast<py::ssize_t>(k)) = r.nodes.back();
    }
  }
  return py::make_tuple(predicted, leaves);
}

// One series' path through the tree, as the classifier routes it (`arrays` its channels): per
// internal node, of a tree of several channels its shapelet's channel (from 1), its shapelet's
// length, the best-matching window's start and distance (both None where the series is shorter
// than the shapelet: no match) and which distance it is, the split distance and the side; then
// the leaf with its class code.
py::list explain(const std::string& text, const std::vector<Array>& arrays, const std::string& view) {
  const TreeModel model = parse_tree(text, "tree", 0);
  if (arrays.empty()) throw py::value_error("a series has at least one channel");
  check_channels(model, arrays.size(), view, true);
  std::vector<std::vector<Array>> others;
  for (size_t d = 1; d < arrays.size(); ++d) others.push_back({arrays[d]});
  const CasesInView cases = cases_in_view({arrays[0]}, {}, others, view);
  const Path path = explain_case(make_classifier(model), case_channels(cases.first, cases.others, 0));
  py::list steps;
  for (const PathStep& step : path.steps) {
    py::dict d;
    d["node"] = step.node;
    d["leaf"] = false;
    if (model.channel_count > 1) d["channel"] = step.channel + 1;
    d["length"] = step.length;
    d["start"] = no_match(step) ? py::object(py::none()) : py::object(py::int_(step.start));
    d["distance"] = no_match(step) ? py::object(py::none()) : py::object(py::float_(step.distance));
    d["distance_kind"] = std::string(distance_name(step.distance_kind));
    d["split_distance"] = step.split_distance;
    d["side"] = step.lower ? "lower" : "upper";
    steps.append(d);
  }
  py::dict leaf;
  leaf["node"] = path.leaf;
  leaf["leaf"] = true;
  leaf["class_code"] = path.predicted_class;
  steps.append(leaf);
  return steps;
}

// The drawing of one series' path (ardel_tree_svg --explain's), the series named by `number`.
// `arrays` are the series' channels.
std::string draw_path(const std::string& text, const std::vector<Array>& arrays, const std::string& view,
                      int32_t number, const std::string& title, int32_t label_class,
                      const std::vector<std::string>& class_labels) {
  const TreeModel model = parse_tree(text, "tree", 0);
  if (arrays.empty()) throw py::value_error("a series has at least one channel");
  check_channels(model, arrays.size(), view);
  const std::vector<Series> series = series_in_view({arrays[0]}, {label_class}, view);
  if (arrays.size() > 1) {
    std::vector<std::vector<Array>> others;
    for (size_t d = 1; d < arrays.size(); ++d) others.push_back({arrays[d]});
    const OtherChannels other_channels = channels_from(others, series);
    return draw_case_explanation(make_classifier(model), case_channels(series, other_channels, 0), number, title,
                                 class_labels);
  }
  return draw_explanation(make_classifier(model), series[0], number, title, read_view(view).dilation, class_labels);
}

// The drawing; with test series (and their class codes, -1 for a label the tree does not
// know) every edge and leaf shows its counts; `class_labels` name the classes (see svg_class_text).
std::string draw(const std::string& text, const std::string& title, const std::vector<Array>& arrays,
                 const std::vector<int32_t>& classes, const std::string& view,
                 const std::vector<std::vector<Array>>& others, const std::vector<std::string>& class_labels) {
  const TreeModel model = parse_tree(text, "tree", 0);
  std::unordered_map<int64_t, NodeCounts> counts;
  if (!arrays.empty()) {
    check_channels(model, others.size() + 1, view, true);
    if (arrays.size() != classes.size()) throw py::value_error("one label per series is needed");
    const CasesInView cases = cases_in_view(arrays, classes, others, view);
    counts = count_routes(make_classifier(model), cases.first, cases.others);
  }
  return draw_tree(model, counts, title, class_labels);
}

// ardel_importance_svg's picture of a forest's text, or of a tree's read in `view`, for the
// series `arrays` of the class codes `classes` (each 0 or more).
std::string draw_importance_of(const std::string& text, const std::vector<Array>& arrays,
                               const std::vector<int32_t>& classes, const std::string& title,
                               const std::vector<std::string>& class_labels, const std::string& view) {
  if (arrays.empty()) throw py::value_error("at least one series is needed");
  if (arrays.size() != classes.size()) throw py::value_error("one label per series is needed");
  if (std::any_of(classes.begin(), classes.end(), [](int32_t c) { return c < 0; }))
    throw py::value_error("every series' label must be one of the classes");
  ForestModel forest;
  if (is_forest(text)) {
    std::string error = read_forest(text, "forest", forest, Channels::one, "importance_svg");
    while (!error.empty() && error.back() == '\n') error.pop_back();
    if (!error.empty()) throw py::value_error(error);
  } else {
    ForestModel::Tree only;
    only.model = parse_tree(text, "tree", 0);
    check_channels(only.model, 1, view);
    only.view = read_view(view);
    forest.trees.push_back(std::move(only));
  }
  const std::vector<Series> series = series_from(arrays, classes);
  const int32_t class_count = *std::max_element(classes.begin(), classes.end()) + 1;
  return draw_importance(importance_of(forest, series, class_count), title, class_labels);
}

}  // namespace
}  // namespace ardel

PYBIND11_MODULE(_ardel, m) {
  m.doc() = "Exact shapelet decision trees: the learners, classifier and drawing of ardel";
  // The project's version, as the programs' --version says it.
  m.attr("__version__") = std::string(ardel::version());
  // The programs' defaults for the length grid, for the estimator's own.
  m.attr("DEFAULT_MIN_LENGTH") = ardel::kDefaultMinLength;
  m.attr("DEFAULT_STEP") = ardel::kDefaultStep;
  m.def("grow", &ardel::grow, py::arg("series"), py::arg("classes"), py::arg("min_length"),
        py::arg("max_length"), py::arg("step"), py::arg("method"), py::arg("threads"),
        py::arg("max_depth") = -1, py::arg("verbose") = false,
        py::arg("other_channels") = std::vector<std::vector<ardel::Array>>{}, py::arg("distance") = "normalised");
  m.def("tree_channels", &ardel::tree_channels, py::arg("text"));
  m.def("read_tree", &ardel::read_tree, py::arg("text"), py::arg("name"), py::arg("class_count"));
  m.def("relabel_tree", &ardel::relabel_tree, py::arg("text"), py::arg("name"), py::arg("classes"));
  m.attr("DEFAULT_TREES") = ardel::kDefaultTrees;
  m.attr("DEFAULT_MOST_SERIES") = ardel::kDefaultMostSeries;
  m.attr("DEFAULT_CANDIDATES") = ardel::kDefaultCandidateFraction;
  {
    const ardel::ForestSettings defaults = ardel::default_forest_settings(ardel::LengthGrid{});
    m.attr("DEFAULT_DILATIONS") = py::tuple(py::cast(std::vector<int32_t>(
        defaults.dilations.begin(), defaults.dilations.begin() + defaults.dilation_count)));
    // The forest's share of the raw distance (of the training set, when not given) and how it is drawn.
    m.attr("RAW_SHARE_OF_THE_SET") = ardel::kRawShareOfTheSet;
    m.attr("DEFAULT_RAW_DRAW") = std::string(ardel::raw_draw_name(defaults.raw_draw));
  }
  m.attr("DEFAULT_FOREST_STEP") = ardel::kDefaultForestStep;
  m.def("route", &ardel::route, py::arg("text"), py::arg("series"), py::arg("view") = "values",
        py::arg("other_channels") = std::vector<std::vector<ardel::Array>>{});
  m.def("draw", &ardel::draw, py::arg("text"), py::arg("title"), py::arg("series"),
        py::arg("classes"), py::arg("view") = "values",
        py::arg("other_channels") = std::vector<std::vector<ardel::Array>>{},
        py::arg("class_labels") = std::vector<std::string>{});
  m.def("grow_forest", &ardel::grow_forest_of, py::arg("series"), py::arg("classes"), py::arg("trees"),
        py::arg("seed"), py::arg("max_samples"), py::arg("bootstrap"), py::arg("min_length"),
        py::arg("max_length"), py::arg("step"), py::arg("max_depth"), py::arg("threads"), py::arg("candidates"),
        py::arg("dilations"), py::arg("raw_share"), py::arg("raw_draw"),
        py::arg("other_channels") = std::vector<std::vector<ardel::Array>>{}, py::arg("verbose") = false);
  m.def("read_forest", &ardel::read_forest_of, py::arg("text"), py::arg("name"), py::arg("classes"));
  m.def("load_series", &ardel::load_series_file, py::arg("path"));
  m.def("explain", &ardel::explain, py::arg("text"), py::arg("series"), py::arg("view") = "values");
  m.def("draw_importance", &ardel::draw_importance_of, py::arg("text"), py::arg("series"), py::arg("classes"),
        py::arg("title"), py::arg("class_labels") = std::vector<std::string>{}, py::arg("view") = "values");
  m.def("draw_path", &ardel::draw_path, py::arg("text"), py::arg("series"), py::arg("view"), py::arg("number"),
        py::arg("title"), py::arg("label_class") = -1, py::arg("class_labels") = std::vector<std::string>{});
}

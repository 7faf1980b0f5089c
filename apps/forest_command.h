#pragma once

#include <string>
#include <vector>

#include "apps/driver.h"
#include "forest/forest.h"
#include "tree/tree_file.h"

namespace ardel {

// What ardel_forest's command line asks for: the forest's settings (their length grid the
// learners' one) and the learners' input.
struct ForestCommand {
  ForestSettings settings;
  LearnerInput input;
};

std::string forest_help(const std::string& program);

// Reads the command line and the training series; a bad word or file is the FatalError of its
// one message (see read_learner_input). `channels` says whether a .ts file of several channels
// is taken.
ForestCommand read_forest_command(const std::string& program, int argc, const char* const* argv,
                                  Channels channels = Channels::one);

// train_file_forest.
std::string forest_file_name(const LearnerInput& input);

// Creates the forest file of `tree_count` trees of `channel_count` channels and writes its
// first lines at once: a file that cannot be written (a full device) fails the run before the
// trees grow and before the report (see create_tree_file).
void create_forest_file(TreeFile& file, const LearnerInput& input, size_t tree_count, int32_t channel_count);

// The console report of the forest's plans, after the reader's lines, up to the time figure;
// flushed, so that a standard output to a file shows it while the trees grow.
void print_forest_report(const ForestSettings& settings, const std::vector<TreePlan>& plans);

// Writes the grown trees to the forest file and puts it and its labels file in place; a
// failure is fatal, the earlier files as they were.
void save_forest(TreeFile& file, const std::vector<GrownTree>& trees);

// The whole run of ardel_forest, every node searched by `search_step`: arguments, training
// file, the forest, its file and report, the total time. Returns the exit status of a
// completed run; every failure ends the program with 1, the earlier forest file as it was.
int run_forest(int argc, const char* const* argv, SearchStep search_step);

}  // namespace ardel

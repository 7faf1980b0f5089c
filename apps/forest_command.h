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

// The console report of a grown forest, after the reader's lines, up to the time figure.
void print_forest_report(const ForestSettings& settings, const std::vector<TreePlan>& plans);

// Writes the grown forest to its file, prints the report, and puts the forest file and its
// labels file in place; a failure is fatal, the earlier files as they were.
void save_forest(TreeFile& file, const std::vector<GrownTree>& trees, int32_t channel_count,
                 const ForestSettings& settings, const std::vector<TreePlan>& plans);

// The whole run of ardel_forest, every node searched by `search_step`: arguments, training
// file, the forest, its file and report, the total time. Returns the exit status of a
// completed run; every failure ends the program with 1, the earlier forest file as it was.
int run_forest(int argc, const char* const* argv, SearchStep search_step);

}  // namespace ardel

#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "input/training_reader.h"
#include "series/series.h"

namespace ardel {

// Opens a file for reading as text; false when it cannot be read, a directory included
// (a directory opens as a stream on this platform and fails only at the first read).
bool open_input_file(const std::string& name, std::ifstream& in);

// Says on standard error, as "<program>: warning: <file>: ...", which labels of the file C
// made one class (see shared_classes_note); nothing when every class holds one label.
void warn_of_shared_classes(std::string_view program, const std::string& name, const ReadResult& read,
                            int32_t class_count);

// The first N series of a file of labelled series (`what` names it in messages: "test file"),
// classes from the labels with C; N and C as typed, by the learners' rules. Ends the program
// with its one message when they cannot be had; labels that C made one class are said on
// standard error in `program`'s name.
//
// `tree_name` names the tree (or forest) file the series are routed through: when a labels
// file beside it names the tree's classes by their words, each series' class is its label's
// there (a .ts file of word labels, in any order); a tree of word classes and series with
// numbers for labels, or words without a labels file to match them by, cannot be matched and
// end the program with a message naming them.
//
// With `other_channels`, a .ts file of several channels is read too: its channels after the
// first go there (see ReadResult), each case's class that of its first channel. With
// `labels`, each series' label as the file writes it goes there, series k's at k.
std::vector<Series> load_series(std::string_view program, const std::string& name, const char* what,
                                const char* count, const char* classes, const std::string& tree_name,
                                OtherChannels* other_channels = nullptr, std::vector<std::string>* labels = nullptr);

// The words of the labels file beside `tree_name` (see labels_file_name), class k's at k;
// empty when there is none. Ends the program with its one message when it is malformed.
std::vector<std::string> tree_word_classes(const std::string& tree_name);

}  // namespace ardel

#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "series/channels.h"
#include "series/series.h"

namespace ardel {

struct ReadResult {
  std::vector<Series> series;
  // A .ts file of D > 1 channels per case ("@dimensions D"): `series` holds each case's first
  // channel, other_channels[d - 1] each case's channel d (counted from 0), case k at k in
  // each, with the case's class and index; empty for series of one channel.
  OtherChannels other_channels;
  std::vector<std::string> labels;  // each series' label as the file writes it
  // A .ts file whose "@classLabel" list holds words: the list, class k's label at k (the
  // classes are positions); empty for labels that are numbers.
  std::vector<std::string> word_classes;
  std::string error;  // one message line; empty when the first N series were read
};

// Whether a reader's caller takes .ts cases of several channels; those that do not refuse
// "@dimensions" above 1 in the header.
enum class Channels { one, several };

// A count that reads every series of the file, however many.
inline constexpr int32_t kEverySeries = -1;

// Reads the first `count` series of a file of labelled series, in any of the archives' forms,
// told apart by the content:
// - the classic text form: per line a label, then the values, separated by blanks, tabs or
//   carriage returns; the 2018 archive's padding of shorter series with trailing "NaN" fields
//   ends a series there;
// - comma-separated: every field of a line separated by commas, label first (the first line
//   has a comma and no blank);
// - the .ts form: '@' header lines up to "@data", '#' comments, then per line the
//   comma-separated values, ':' and the class label, a word of the "@classLabel" list whose
//   position is its class number. With "@univariate false" and "@dimensions D" (when the
//   caller takes `Channels::several`), a case is D channels of comma-separated values, one
//   length within a case, each channel followed by ':', then the label.
// Labels become classes modulo `class_count`; series k of the file is series k of the
// training set. Nothing after the first `count` series is looked at (kEverySeries: to the end,
// where a file of no series is the error). `file_name` and `kind`
// ("training file", "test file") name the file in the message.
ReadResult read_training_file(std::istream& in, int32_t count, int32_t class_count,
                              std::string_view file_name, std::string_view kind = "training file",
                              Channels channels = Channels::one);

// Labels that are different numbers but one class modulo `class_count`, as one line that names
// them, each as the file first writes it, with their class and C ("the labels 0 and 2 share
// class 0 with C = 2"); empty when every class holds one label, and for word labels, whose
// classes are their positions. The rule stays: this only says what it merged.
std::string shared_classes_note(const ReadResult& read, int32_t class_count);

}  // namespace ardel

/*
 * Derives from a series what a View reads of it, and turns a View into text and back. Thinning
 * comes first and differencing second. Each derived series is built by make_series, so it has
 * running sums and an offset of its own but keeps the index and class of its source.
 */
#include "series/series_view.h"

#include <charconv>

namespace ardel {

Series differences_of(const Series& series) {
  std::vector<double> steps;
  // The offset cancels in a difference, so the held values serve as well as the values read: 7 - 5
  // and 1007 - 1005 both give 2.
  for (int32_t t = 1; t < series.length; ++t) steps.push_back(series.values[t] - series.values[t - 1]);
  // make_series needs at least one value, as the running sums start from element 0.
  if (steps.empty()) steps.push_back(series.values[0]);
  return make_series(series.label_class, static_cast<int32_t>(steps.size()), steps.data(), series.index);
}

std::vector<Series> differences_of(const std::vector<Series>& series) {
  std::vector<Series> out;
  out.reserve(series.size());
  for (const Series& s : series) out.push_back(differences_of(s));
  return out;
}

Series series_in_view(const Series& series, const View& view) {
  const Dilation& dilation = view.dilation;
  if (dilation.every <= 1) return view.kind == SeriesView::values ? series : differences_of(series);
  std::vector<double> thinned;
  // In 64 bits: the step after the last value may pass the largest 32-bit index.
  for (int64_t t = dilation.from; t < series.length; t += dilation.every)
    thinned.push_back(read_value(series, static_cast<int32_t>(t)));
  // With every 8 and from 5, a series of 3 values never enters the loop and gives its value at 2;
  // one of 14 values gives those at 5 and 13.
  if (thinned.empty()) thinned.push_back(read_value(series, series.length - 1));
  // The values go in with the old offset added back, because make_series chooses a new one from
  // the thinned values alone.
  Series out = make_series(series.label_class, static_cast<int32_t>(thinned.size()), thinned.data(), series.index);
  return view.kind == SeriesView::values ? out : differences_of(out);
}

std::vector<Series> series_in_view(const std::vector<Series>& series, const View& view) {
  std::vector<Series> out;
  out.reserve(series.size());
  for (const Series& s : series) out.push_back(series_in_view(s, view));
  return out;
}

std::string view_text(const View& view) {
  std::string text = view.kind == SeriesView::values ? "values" : "differences";
  if (view.dilation.every > 1)
    text += " dilation " + std::to_string(view.dilation.every) + " phase " + std::to_string(view.dilation.from);
  return text;
}

std::string view_words(const View& view) {
  std::string words = view.kind == SeriesView::differences ? ", on the first differences" : ", on the values";
  if (view.dilation.every > 1) {
    const int32_t e = view.dilation.every;
    // The teens come first: 11, 12 and 113 take "th", where the last digit alone would give 21st,
    // 22nd and 23rd their endings.
    const char* suffix = e % 100 >= 11 && e % 100 <= 13 ? "th"
                         : e % 10 == 1                  ? "st"
                         : e % 10 == 2                  ? "nd"
                         : e % 10 == 3                  ? "rd"
                                                        : "th";
    words += ", every " + std::to_string(e) + suffix + " value from value " + std::to_string(view.dilation.from);
  }
  return words;
}

namespace {

bool take_word(std::string_view& text, std::string_view& word) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.empty()) return false;
  const size_t end = std::min(text.find(' '), text.size());
  // The word is a view into the caller's characters, and text moves past it, so successive calls
  // walk along the line.
  word = text.substr(0, end);
  text.remove_prefix(end);
  return true;
}

bool take_number(std::string_view& text, int32_t& value) {
  std::string_view word;
  if (!take_word(text, word)) return false;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" is refused by the end test and
  // a number too large for 32 bits by the error.
  return error == std::errc() && end == word.data() + word.size();
}

}  // namespace

bool read_view_text(std::string_view text, View& view) {
  std::string_view word;
  if (!take_word(text, word) || (word != "values" && word != "differences")) return false;
  view.kind = word == "values" ? SeriesView::values : SeriesView::differences;
  Dilation& dilation = view.dilation;
  dilation = Dilation{};
  if (!take_word(text, word)) return true;
  // Each take consumes text, so the order of these tests is the grammar. "values dilation 4 phase
  // 3" passes; phase 4 does not, nor does dilation 1, which view_text never writes.
  if (word != "dilation" || !take_number(text, dilation.every) || dilation.every < 2 || !take_word(text, word) ||
      word != "phase" || !take_number(text, dilation.from) || dilation.from < 0 || dilation.from >= dilation.every)
    return false;
  return !take_word(text, word);
}

}  // namespace ardel

/*
 * Cuts lines into fields and trims blanks without copying: the fields are views into the caller's
 * text and stay valid only as long as that text does.
 */
#include "input/text_fields.h"

#include "base/fatal.h"

namespace ardel {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

void split_at_blanks(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && is_blank(line[k])) ++k;
    const size_t begin = k;
    while (k < line.size() && !is_blank(line[k])) ++k;
    // Blanks at the end of the line leave k at begin, which would otherwise add an empty field.
    if (k > begin) fields.push_back(line.substr(begin, k - begin));
  }
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  split_at_blanks(line, words);
  return words;
}

void split_at_commas(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  line = trimmed(line);
  if (line.empty()) return;
  for (size_t begin = 0;;) {
    const size_t comma = line.find(',', begin);
    // Empty fields are kept, unlike at blanks: "1,,2" gives "1", "" and "2", and "1," ends with an
    // empty field.
    fields.push_back(trimmed(line.substr(begin, comma == std::string_view::npos ? line.npos : comma - begin)));
    if (comma == std::string_view::npos) return;
    begin = comma + 1;
  }
}

std::string shown_text(std::string_view text) {
  constexpr size_t kShown = 40;
  // The 40 characters are counted in the input, before printable_name.
  if (text.size() <= kShown) return printable_name(text);
  return printable_name(text.substr(0, kShown)) + "...";
}

}  // namespace ardel

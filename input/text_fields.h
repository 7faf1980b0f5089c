#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ardel {

// The text of every input form: what a blank is, fields and words, and how a piece of input is
// shown inside the quotes of a message.

// Space, tab, carriage return, line feed, vertical tab and form feed.
bool is_blank(char c);

std::string_view trimmed(std::string_view text);

// The fields of a line between blanks.
void split_at_blanks(std::string_view line, std::vector<std::string_view>& fields);
std::vector<std::string_view> words_of(std::string_view line);

// The fields of a line between commas, each without the blanks around it; none for a blank
// line.
void split_at_commas(std::string_view line, std::vector<std::string_view>& fields);

// `text` as a message quotes it: printable (see printable_name), its first 40 characters
// followed by "..." when it is longer.
std::string shown_text(std::string_view text);

}  // namespace ardel

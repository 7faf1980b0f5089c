#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace ardel {

enum class LineRead { line, end, not_text, failed };

// Reads lines of a text file: the next line without its line feed, or the end, or not_text at
// a NUL byte, which no text file holds (so that /dev/zero is refused at once instead of being
// read whole), or failed when the stream cannot be read. Counts the lines read.
class TextLines {
 public:
  explicit TextLines(std::istream& in) : in_(in) {}
  LineRead next(std::string& line);
  int64_t line_number() const { return line_number_; }  // of the last line read, from 1

 private:
  std::istream& in_;
  int64_t line_number_ = 0;
};

}  // namespace ardel

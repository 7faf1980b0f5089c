/*
 * Reads lines straight from the stream's buffer, so that a NUL byte, a read failure and the plain
 * end come back as different results.
 */
#include "input/text_lines.h"

namespace ardel {

LineRead TextLines::next(std::string& line) {
  line.clear();
  std::streambuf* buffer = in_.rdbuf();
  if (buffer == nullptr || !in_.good()) return in_.bad() ? LineRead::failed : LineRead::end;
  bool any = false;
  for (;;) {
    int c = 0;
    try {
      c = buffer->sbumpc();
    } catch (...) {
      return LineRead::failed;
    }
    if (c == std::char_traits<char>::eof()) {
      in_.setstate(std::ios::eofbit);
      // A last line without a line feed still counts as a line.
      if (!any) return LineRead::end;
      break;
    }
    any = true;
    if (c == '\n') break;
    if (c == '\0') {
      ++line_number_;
      return LineRead::not_text;
    }
    line.push_back(static_cast<char>(c));
  }
  ++line_number_;
  return LineRead::line;
}

}  // namespace ardel

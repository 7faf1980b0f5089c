/*
 * Small builders of SVG text shared by the drawings. svg_text passes its text through svg_escaped,
 * so callers hand it plain text; svg_document_start leaves its svg element open for the caller to
 * close.
 */
#include "tree_svg/svg_text.h"

#include <algorithm>
#include <cstdio>

namespace ardel {

std::string svg_escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // The cast matters where char is signed: bytes of UTF-8 letters from 0x80 up would be
        // negative and be dropped along with the control characters.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
  }
  return out;
}

std::string svg_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string svg_document_start(double width, double height) {
  char line[400];
  std::snprintf(line, sizeof line,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %.0f %.0f\" "
                "width=\"100%%\" preserveAspectRatio=\"xMidYMin meet\" "
                "font-family=\"DejaVu Sans, Arial, sans-serif\">\n",
                width, height);
  return std::string(line) + "<rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
}

std::string svg_text(double x, double y, const std::string& text, double width, double size, const char* anchor,
                     const char* kind) {
  // 20 characters in 138 units allow 138 / (0.62 x 20), about 11.1, so a size of 14 shrinks to
  // that. Bytes are counted, before escaping; an empty text counts as one, to avoid dividing by 0.
  const double fitting = std::min(size, width / (kSvgCharWidth * static_cast<double>(std::max<size_t>(text.size(), 1))));
  char head[200];
  std::snprintf(head, sizeof head,
                "<text class=\"%s\" x=\"%.1f\" y=\"%.1f\" font-size=\"%.1f\" text-anchor=\"%s\">", kind, x, y,
                fitting, anchor);
  // Appended outside the fixed buffer, so a long text is not cut.
  return head + svg_escaped(text) + "</text>\n";
}

std::string svg_class_text(int32_t label_class, const ClassLabels& labels) {
  const std::string number = std::to_string(label_class);
  const auto c = static_cast<size_t>(label_class);
  if (label_class < 0 || c >= labels.size() || labels[c].empty()) return "class " + number;
  return "label " + labels[c] + (labels[c] == number ? "" : " (class " + number + ")");
}

const char* svg_class_colour(int32_t label_class) {
  static const char* const kPalette[] = {"#E69F00", "#56B4E9", "#009E73", "#F0E442",
                                         "#0072B2", "#D55E00", "#CC79A7", "#999999"};
  // Colours repeat after eight classes: class 9 has that of class 1. The unsigned cast keeps the
  // index in range for a negative class too.
  return kPalette[static_cast<uint32_t>(label_class) % 8];
}

}  // namespace ardel

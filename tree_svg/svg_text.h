#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ardel {

// What the drawings share: their text, numbers and class colours.

// Text with the characters XML gives a meaning escaped, and control characters left out.
std::string svg_escaped(const std::string& text);

// Six significant digits, as the tree file writes its numbers.
std::string svg_number(double value);

// A text element of class `kind` at (x, y), its font size the largest at most `size` at which
// `text` fits `width` (0.62 of the font size per character: a safe width for digits and
// letters); `anchor` is SVG's text-anchor.
inline constexpr double kSvgCharWidth = 0.62;
// The start of a standalone picture `width` x `height` units that scales to the window: the
// XML declaration, the svg element and a white background.
std::string svg_document_start(double width, double height);

std::string svg_text(double x, double y, const std::string& text, double width, double size, const char* anchor,
                     const char* kind);

// A class's colour: Okabe and Ito's palette, told apart with every common kind of colour
// blindness, in turn.
const char* svg_class_colour(int32_t label_class);

// The labels of a tree's classes as a picture can know them, class c's text at c (empty where
// no label is known): from the labels file beside the tree, or from the file drawn with.
using ClassLabels = std::vector<std::string>;

// A class as the pictures write it: "label L (class c)" where class c's label L is known ("label
// L" alone where L is c's own number), else "class c".
std::string svg_class_text(int32_t label_class, const ClassLabels& labels);

}  // namespace ardel

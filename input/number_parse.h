#pragma once

#include <string_view>

namespace ardel {

enum class NumberStatus { ok, not_a_number, overflow };

// Reads one white-space-free field as a decimal double, accepting exactly the notation that the
// classic-locale stream extraction of a double takes as a whole field: an optional sign, digits
// with an optional decimal point and fraction (at least one digit in all), and an optional
// exponent (e or E, an optional sign, digits). No "nan", "inf", hexadecimal or grouping.
// A value too large for a double is an overflow; one too small becomes 0 or a subnormal,
// as the stream would read it.
NumberStatus parse_number(std::string_view field, double& value);

}  // namespace ardel

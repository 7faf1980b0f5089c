#include "input/number_parse.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace ardel {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when the whole field follows the decimal notation described in the header.
bool is_decimal_notation(std::string_view s) {
  size_t k = 0;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
  size_t digits = 0;
  while (k < s.size() && is_digit(s[k])) ++k, ++digits;
  if (k < s.size() && s[k] == '.') {
    ++k;
    while (k < s.size() && is_digit(s[k])) ++k, ++digits;
  }
  if (digits == 0) return false;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    size_t exponent_digits = 0;
    while (k < s.size() && is_digit(s[k])) ++k, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return k == s.size();
}

}  // namespace

NumberStatus parse_number(std::string_view field, double& value) {
  if (!is_decimal_notation(field)) return NumberStatus::not_a_number;
  // from_chars takes no leading '+'; the notation check has made sure a digit or '.' follows it.
  std::string_view digits = field[0] == '+' ? field.substr(1) : field;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc() && end == digits.data() + digits.size()) return NumberStatus::ok;
  // Out of range: strtod tells overflow (an infinity) from underflow (0 or a subnormal, kept).
  const std::string copy(digits);
  errno = 0;
  value = std::strtod(copy.c_str(), nullptr);
  if (std::isinf(value)) return NumberStatus::overflow;
  return NumberStatus::ok;
}

}  // namespace ardel

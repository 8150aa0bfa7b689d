/*
 * Turns text into numbers through std::from_chars, which needs no locale and throws nothing. The
 * narrow parsers run the wide one first and then a range check. out is written only on success, so
 * a caller's default survives a refusal.
 */
#include "engine/core/numbers.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace engine {

bool fits_int32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

bool fits_float(double value) {
  return std::isfinite(value) && value <= FLT_MAX && value >= -FLT_MAX;
}

bool parse_int64(std::string_view text, int64_t& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  int64_t value = 0;
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use: "42x" yields 42 with at short of end,
  // and is refused.
  if (ec != std::errc() || at != end) return false;
  out = value;
  return true;
}

bool parse_int32(std::string_view text, int32_t& out) {
  int64_t value = 0;
  if (!parse_int64(text, value) || !fits_int32(value)) return false;
  out = static_cast<int32_t>(value);
  return true;
}

bool parse_double(std::string_view text, double& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  double value = 0.0;
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  // from_chars accepts "inf" and "nan", hence the finite check.
  if (ec != std::errc() || at != end || !std::isfinite(value)) return false;
  out = value;
  return true;
}

bool parse_float(std::string_view text, float& out) {
  double value = 0.0;
  if (!parse_double(text, value) || !fits_float(value)) return false;
  out = static_cast<float>(value);
  return true;
}

}  // namespace engine

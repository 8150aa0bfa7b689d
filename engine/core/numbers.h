#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// What a number field may hold, and numbers read from text (options, script lines, recipes).
// One rule everywhere: an integer field holds a 32-bit integer and a float field a finite number
// in float range, so that content, scripts and options refuse the same values instead of
// wrapping 99999999999 to 1215752191 or turning 1e39 into infinity.
bool fits_int32(int64_t value);
bool fits_float(double value);

// The whole of `text` as a decimal integer ("42", "-7"); false for anything else, and for a
// number that does not fit (never an exception, never a wrapped value).
bool parse_int64(std::string_view text, int64_t& out);
bool parse_int32(std::string_view text, int32_t& out);
// The whole of `text` as a finite number ("2.5", "-1e3"); false for "inf", "nan" and numbers
// beyond the type's range.
bool parse_double(std::string_view text, double& out);
bool parse_float(std::string_view text, float& out);

}  // namespace engine

#pragma once

// Names for the cases of parameterised tests, so that a listing or a failure reads as the case:
// GoogleTest takes only letters, digits and '_' in a name, and without a name generator it
// numbers the cases and prints their bytes.

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <string_view>

namespace test_support {

// `text` as a case name: letters and digits kept, every run of anything else one '_'
// ("on its edge" is "on_its_edge").
inline std::string case_name(std::string_view text) {
  std::string name;
  for (const char c : text) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (word) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// A number as short as reads it back exactly (-180.00002 stays itself, where a stream's six
// digits would print -180).
template <class Number>
std::string number_text(Number value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// The same as part of a case name: -170 is "Minus170", 0.25 is "0p25".
template <class Number>
std::string number_name(Number value) {
  std::string name;
  for (const char c : number_text(value)) {
    if (c == '-') {
      name += "Minus";
    } else if (c == '.') {
      name += 'p';
    } else if (c != '+') {
      name += c;
    }
  }
  return name;
}

// The name generator of a case table whose cases carry a `name`.
struct NameField {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return case_name(info.param.name);
  }
};

}  // namespace test_support

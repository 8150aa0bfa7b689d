#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/core/value.h"

namespace engine {

// The parameters game code drives a character's animation state with: named bools. A name
// never set reads false.
class Animator : public Component {
 public:
  // Parameters that start true (written in content).
  std::vector<std::string> bools;

  static void describe(TypeBuilder<Animator>& t);

  void set_bool(std::string_view name, bool value);
  bool get_bool(std::string_view name) const;
  // A parameter as scripts read it (a Bool value).
  Value get_parameter(std::string_view name) const;

 private:
  void set_true(const std::string& name) { set_bool(name, true); }
  void set_false(const std::string& name) { set_bool(name, false); }

  // What code has set since; it wins over `bools`.
  std::vector<std::pair<std::string, bool>> set_;
};

}  // namespace engine

#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace destruction {

// Loads an example scene by name from a button.
class LoadExamples : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<LoadExamples>& t);

  void LoadExample(const std::string& level);
};

}  // namespace destruction

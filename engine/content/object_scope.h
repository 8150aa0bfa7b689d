#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Object;
}

namespace engine::content {

// The objects one content file built: what a name or path written in that file can refer to.
// A bare name is the first object of that name, depth first through the file's top objects in
// file order; "A/B/C" starts at the first object named A and walks its children by name.
class ObjectScope {
 public:
  explicit ObjectScope(const std::vector<Object*>& tops) : tops_(tops) {}

  // Null with `why` saying what did not match.
  Object* find(std::string_view name_or_path, std::string& why) const;

 private:
  const std::vector<Object*>& tops_;
};

}  // namespace engine::content

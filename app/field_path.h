#pragma once

#include <string>
#include <string_view>

#include "engine/core/registry.h"
#include "engine/core/value.h"
#include "engine/core/world.h"

namespace app {

// Object names as scripts write them: a name or path, or "tag:TAG" for the first active object
// with that tag (the nearest one to `near` when given).
engine::Object* find_named(engine::World& world, std::string_view name, bool include_inactive,
                           const engine::Vec3* near = nullptr);

// The inverse of find_named: the shortest name or path (quoted when it holds a blank) by which
// find_named finds `object` itself rather than another of the same name, written into `out`
// (whose room is kept, so that a recording names its buttons without allocating). False when
// none does: two objects on the same path, or a name no script line can hold.
bool name_for_script(engine::World& world, engine::Object& object, std::string& out);

// What a path like "gameplay.number", "UI/Page1/Button.clickable" or
// "player_interact.drink_bar.fill" leads to.
struct PathValue {
  engine::Value value;
  const engine::FieldInfo* field = nullptr;  // the last field read, when the end is a field
};

bool read_path(engine::World& world, std::string_view path, PathValue& out, std::string& error);
bool write_path(engine::World& world, std::string_view path, std::string_view literal,
                std::string& error);
// "gameplay.restart" or "UI/Panel/gameplay.restart": the component and its operation.
bool find_operation(engine::World& world, std::string_view path, engine::Component*& target,
                    const engine::OperationInfo*& op, std::string& error);

// Turns a script's literal into a value of the kind an operation argument expects.
bool literal_to_arg(std::string_view literal, engine::ArgKind kind, engine::Value& out,
                    std::string& error);

// Compares a found value with a script literal. `field` helps read enum names.
bool compare_values(const engine::Value& found, const engine::FieldInfo* field, std::string_view op,
                    std::string_view literal, bool& result, std::string& error);

}  // namespace app

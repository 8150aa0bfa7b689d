#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "engine/core/value.h"

namespace engine {
class World;
}

namespace engine::content {

class ObjectScope;

// Object and component references and bindings name objects, so they can only be turned into
// values once every object of the file exists.
bool field_refers_to_objects(const FieldInfo& field);

// Turns the JSON written for a field into the Value that FieldInfo::set takes, checking it as
// strictly as the field's kind asks. `label` ("Door.speed") starts the error text, e.g.
// `Door.speed: expected a number, found "fast"`. `objects` may be null for fields that do not
// refer to objects.
bool field_value_from_json(World& world, const FieldInfo& field, const nlohmann::json& j,
                           const ObjectScope* objects, const std::string& label, Value& out,
                           std::string& error);

// [x, y, z] with each number in float range.
bool vec3_from_json(const nlohmann::json& j, Vec3& out);
// Each of the three numbers within `range`.
bool in_range(const Vec3& v, const FieldRange& range);
// A JSON number that fits a float.
bool float_from_json(const nlohmann::json& j, float& out);
// A JSON integer (not 2.5, not "2") that fits 32 bits.
bool int32_from_json(const nlohmann::json& j, int& out);

}  // namespace engine::content

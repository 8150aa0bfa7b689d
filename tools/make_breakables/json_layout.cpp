/*
 * Lays JSON out as text within a line width. write() first tries a value on one line through
 * compact(); if that is too long it breaks the object or array open and calls itself on the
 * members, except that arrays of small items are packed into filled lines.
 */
#include "tools/make_breakables/json_layout.h"

namespace breakables {
namespace {

using nlohmann::ordered_json;

// Keys go through dump() too, so that quotes and control characters in them are escaped.
std::string compact(const ordered_json& j) {
  if (j.is_object()) {
    if (j.empty()) return "{}";
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : j.items()) {
      if (!first) out += ", ";
      first = false;
      out += ordered_json(key).dump() + ": " + compact(value);
    }
    return out + "}";
  }
  if (j.is_array()) {
    if (j.empty()) return "[]";
    std::string out = "[";
    for (size_t i = 0; i < j.size(); ++i) {
      if (i > 0) out += ", ";
      out += compact(j[i]);
    }
    return out + "]";
  }
  return j.dump();
}

// Small enough to share a line with its neighbours in a long list.
bool packable(const ordered_json& j) {
  if (j.is_primitive()) return true;
  if (!j.is_array()) return false;
  for (const auto& e : j) {
    if (!e.is_primitive()) return false;
  }
  return true;
}

void write(const ordered_json& j, int indent, int column, int width, std::string& out) {
  std::string flat = compact(j);
  // A scalar has no place to break, so it is written whole even when it overruns the width.
  if (column + static_cast<int>(flat.size()) <= width || !j.is_structured() || j.empty()) {
    out += flat;
    return;
  }
  const std::string inner(static_cast<size_t>(indent + 2), ' ');
  const std::string outer(static_cast<size_t>(indent), ' ');
  if (j.is_object()) {
    out += "{\n";
    size_t n = 0;
    for (const auto& [key, value] : j.items()) {
      const std::string head = ordered_json(key).dump() + ": ";
      out += inner + head;
      // The value starts after its key, so the key's length counts against the width: at indent 0,
      // "mass" with its quotes, colon and space puts it at column 10.
      write(value, indent + 2, indent + 2 + static_cast<int>(head.size()), width, out);
      out += ++n < j.size() ? ",\n" : "\n";
    }
    out += outer + "}";
    return;
  }
  // One element that is not packable gives every element a line of its own.
  bool all_packable = true;
  for (const auto& e : j) all_packable = all_packable && packable(e);
  out += "[\n";
  if (all_packable) {
    std::string line;
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string item = compact(j[i]) + (i + 1 < j.size() ? "," : "");
      // The 1 is the joining space: at indent 0 and width 100, a line of 90 takes an item of 7 but
      // not of 8. An empty line takes an item of whatever length, so no blank line is written.
      if (!line.empty() && indent + 2 + static_cast<int>(line.size() + 1 + item.size()) > width) {
        out += inner + line + "\n";
        line.clear();
      }
      line += (line.empty() ? "" : " ") + item;
    }
    out += inner + line + "\n";
  } else {
    for (size_t i = 0; i < j.size(); ++i) {
      out += inner;
      write(j[i], indent + 2, indent + 2, width, out);
      out += i + 1 < j.size() ? ",\n" : "\n";
    }
  }
  out += outer + "]";
}

}  // namespace

std::string layout_json(const ordered_json& value, int width) {
  std::string out;
  write(value, 0, 0, width, out);
  return out + "\n";
}

}  // namespace breakables

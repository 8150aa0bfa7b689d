/*
 * Resolves a written name or path to one of the objects a content file built. The first part is
 * searched for at any depth, and each later part must be a direct child of the object found so
 * far. The first match is final: if a later part fails, no other object of the same name is tried.
 */
#include "engine/content/object_scope.h"

#include "engine/content/messages.h"
#include "engine/core/object.h"

namespace engine::content {
namespace {

Object* first_named(Object& o, std::string_view name) {
  if (o.name() == name) return &o;
  for (Object* ch : o.children()) {
    if (Object* found = first_named(*ch, name)) return found;
  }
  return nullptr;
}

}  // namespace

Object* ObjectScope::find(std::string_view path, std::string& why) const {
  if (path.empty()) {
    why = "an empty name refers to nothing";
    return nullptr;
  }
  size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  Object* at = nullptr;
  for (Object* top : tops_) {
    // The order of tops_ decides between equal names, so a match deep under an earlier top wins
    // over a later top itself.
    if ((at = first_named(*top, first))) break;
  }
  if (!at) {
    why = "no object named " + in_quotes(first) + " in this file";
    return nullptr;
  }
  while (slash != std::string_view::npos) {
    const size_t start = slash + 1;
    slash = path.find('/', start);
    const std::string_view part = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    Object* next = nullptr;
    for (Object* ch : at->children()) {
      if (ch->name() == part) {
        next = ch;
        break;
      }
    }
    if (!next) {
      // start - 1 is the slash before the failed part, so for "Door/Hinge/Pin" without a Pin the
      // message names "Door/Hinge" as the parent.
      why = in_quotes(path.substr(0, start - 1)) + " has no child named " + in_quotes(part);
      return nullptr;
    }
    at = next;
  }
  return at;
}

}  // namespace engine::content

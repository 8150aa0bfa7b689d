/*
 * Turns the JSON of an interface file into bindings for buttons, stick axes and scene objects,
 * laid over those the caller passes in. Text and content folder have an entry point each, and both
 * hand a parsed root to apply_interface_file, which fills a copy and gives it to the caller once
 * every section has passed. One Reader serves the whole file: a check that fails writes the error
 * line and returns false, and its callers pass that false straight up.
 */
#include "engine/window/interface_bindings.h"

#include <nlohmann/json.hpp>

#include "engine/content/json_file.h"

namespace engine::window {
namespace {

using nlohmann::json;

// Parsing stops at the first fault; `where` is the entry's path inside the file.
class Reader {
 public:
  explicit Reader(std::string_view file) : file_(file) {}

  // The constant false lets a check record its message and stop in one return statement. A
  // finished line reads: interface.json: buttons.Fire1.keys[1]: no key is named "Foo".
  bool fail(const std::string& where, const std::string& what) {
    error = std::string(file_) + ": " + where + ": " + what;
    return false;
  }

  // Comments (keys starting "//") aside, only the keys a section knows.
  bool only_keys(const json& object, const std::string& where,
                 std::initializer_list<std::string_view> known) {
    // The type is settled before the loop because it.key() throws on an iterator over anything but
    // an object. A known key that is absent is no fault.
    if (!object.is_object()) return fail(where, "expected an object, found " + kind(object));
    for (auto it = object.begin(); it != object.end(); ++it) {
      // With position 0, rfind can match only at the start of the key, which makes this a prefix
      // test.
      if (it.key().rfind("//", 0) == 0) continue;
      bool ok = false;
      for (std::string_view k : known) ok = ok || it.key() == k;
      if (!ok) return fail(where, "unknown entry \"" + it.key() + "\"");
    }
    return true;
  }

  bool keys(const json& list, const std::string& where, std::vector<SDL_Keycode>& out) {
    if (!list.is_array()) return fail(where, "expected a list of key names, found " + kind(list));
    // Clearing before the loop means an empty list succeeds with no keys, which is how a file
    // unbinds. After a fault the list may be half filled.
    out.clear();
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      if (!list[i].is_string()) return fail(at, "expected a key name, found " + kind(list[i]));
      const std::string name = list[i].get<std::string>();
      const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
      if (key == SDLK_UNKNOWN) return fail(at, "no key is named \"" + name + "\"");
      out.push_back(key);
    }
    return true;
  }

  bool mouse_buttons(const json& list, const std::string& where, std::vector<uint8_t>& out) {
    if (!list.is_array())
      return fail(where, "expected a list of mouse buttons, found " + kind(list));
    out.clear();
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      // Anything but a string becomes an empty name, which matches none of the three and ends in
      // the last branch; there dump() can print any value, so a 5 is reported as "found 5".
      const std::string name = list[i].is_string() ? list[i].get<std::string>() : std::string();
      if (name == "left") {
        out.push_back(SDL_BUTTON_LEFT);
      } else if (name == "right") {
        out.push_back(SDL_BUTTON_RIGHT);
      } else if (name == "middle") {
        out.push_back(SDL_BUTTON_MIDDLE);
      } else {
        return fail(at, "expected \"left\", \"right\" or \"middle\", found " + list[i].dump());
      }
    }
    return true;
  }

  bool object_name(const json& section, const std::string& where, const char* key,
                   std::string& out) {
    // An absent key is a success that leaves `out` with the name it had.
    if (!section.contains(key)) return true;
    const json& v = section[key];
    if (!v.is_string()) return fail(where + "." + key, "expected an object name, found " + kind(v));
    out = v.get<std::string>();
    return true;
  }

  // The article is part of the result, since callers append it directly after "found ".
  static std::string kind(const json& v) {
    if (v.is_object()) return "an object";
    if (v.is_array()) return "a list";
    if (v.is_string()) return "a string";
    if (v.is_boolean()) return "a bool";
    if (v.is_number()) return "a number";
    return "null";
  }

  std::string error;

 private:
  // A view, not a copy: the characters behind it must outlive the Reader.
  std::string_view file_;
};

// An entry the file names replaces the one of that name; the others keep what they had.
template <class T>
void replace_by_name(std::vector<T>& list, T entry) {
  // A replaced entry keeps its position and a new name goes to the end. Position counts for
  // buttons, as InterfaceDrawer serves the first 32: over the two defaults, new names take indices
  // 2 to 31.
  for (T& e : list) {
    if (e.name == entry.name) {
      e = std::move(entry);
      return;
    }
  }
  list.push_back(std::move(entry));
}

// Entries read before a faulty one are already in `out` when this returns false; `out` is the
// working copy of apply_interface_file, which is then dropped.
bool read_buttons(Reader& r, const json& section,
                  std::vector<InterfaceBindings::NamedButton>& out) {
  if (!section.is_object())
    return r.fail("buttons", "expected an object, found " + r.kind(section));
  for (auto it = section.begin(); it != section.end(); ++it) {
    if (it.key().rfind("//", 0) == 0) continue;
    const std::string where = "buttons." + it.key();
    if (!r.only_keys(it.value(), where, {"mouse", "keys"})) return false;
    // Starts empty instead of from the existing entry, so a binding is replaced whole: a Fire1
    // that gives only "keys" loses its default left mouse button too.
    InterfaceBindings::NamedButton b;
    b.name = it.key();
    if (it->contains("mouse") &&
        !r.mouse_buttons((*it)["mouse"], where + ".mouse", b.mouse_buttons))
      return false;
    if (it->contains("keys") && !r.keys((*it)["keys"], where + ".keys", b.keys)) return false;
    replace_by_name(out, std::move(b));
  }
  return true;
}

bool read_axes(Reader& r, const json& section, std::vector<InterfaceBindings::AxisKeys>& out) {
  if (!section.is_object()) return r.fail("axes", "expected an object, found " + r.kind(section));
  for (auto it = section.begin(); it != section.end(); ++it) {
    if (it.key().rfind("//", 0) == 0) continue;
    const std::string where = "axes." + it.key();
    // InterfaceDrawer::begin_frame takes every axis name other than "Horizontal" as the vertical
    // one, so a stray name let through here would steer up and down.
    if (it.key() != "Horizontal" && it.key() != "Vertical") {
      return r.fail(where, "the stick has the axes \"Horizontal\" and \"Vertical\" only");
    }
    if (!r.only_keys(it.value(), where, {"negative", "positive"})) return false;
    InterfaceBindings::AxisKeys a;
    a.name = it.key();
    if (it->contains("negative") && !r.keys((*it)["negative"], where + ".negative", a.negative))
      return false;
    if (it->contains("positive") && !r.keys((*it)["positive"], where + ".positive", a.positive))
      return false;
    replace_by_name(out, std::move(a));
  }
  return true;
}

}  // namespace

InterfaceBindings InterfaceBindings::defaults() {
  InterfaceBindings b;
  b.buttons = {{"Fire1", {SDL_BUTTON_LEFT}, {SDLK_LCTRL}},
               {"Fire2", {SDL_BUTTON_RIGHT}, {SDLK_LALT}}};
  // Negative keys come first, then positive: A alone gives Horizontal -1 and D +1, S gives
  // Vertical -1 and W +1.
  b.axes = {{"Horizontal", {SDLK_a, SDLK_LEFT}, {SDLK_d, SDLK_RIGHT}},
            {"Vertical", {SDLK_s, SDLK_DOWN}, {SDLK_w, SDLK_UP}}};
  return b;
}

namespace {

bool apply_interface_file(const json& root, std::string_view file, InterfaceBindings& out,
                          std::string& error) {
  Reader r(file);
  InterfaceBindings b = out;
  // The lambda gathers the early returns into one result, so the error is copied out in a single
  // place.
  const bool ok = [&] {
    if (!r.only_keys(root, "the file", {"buttons", "axes", "stick", "map"})) return false;
    if (root.contains("buttons") && !read_buttons(r, root["buttons"], b.buttons)) return false;
    if (root.contains("axes") && !read_axes(r, root["axes"], b.axes)) return false;
    if (root.contains("stick")) {
      const json& s = root["stick"];
      if (!r.only_keys(s, "stick", {"object", "knob"})) return false;
      if (!r.object_name(s, "stick", "object", b.stick_object)) return false;
      if (!r.object_name(s, "stick", "knob", b.knob_object)) return false;
    }
    if (root.contains("map")) {
      const json& m = root["map"];
      if (!r.only_keys(m, "map", {"object"})) return false;
      if (!r.object_name(m, "map", "object", b.map_object)) return false;
    }
    return true;
  }();
  if (!ok) {
    error = r.error;
    return false;
  }
  out = std::move(b);
  return true;
}

}  // namespace

bool parse_interface_bindings(const std::string& text, std::string_view file,
                              InterfaceBindings& out, std::string& error) {
  json root;
  if (!content::parse_content_json(text, file, root, error)) return false;
  return apply_interface_file(root, file, out, error);
}

bool read_interface_bindings(const Assets& assets, InterfaceBindings& out, std::string& error) {
  json root;
  bool missing = false;
  // A missing file is a success: the error is cleared, true is returned and `out` stays as it was.
  // Any other failure to read returns false and keeps the error.
  if (!content::read_content_json(assets, kInterfaceFile, root, error, &missing)) {
    if (missing) error.clear();
    return missing;
  }
  return apply_interface_file(root, kInterfaceFile, out, error);
}

}  // namespace engine::window

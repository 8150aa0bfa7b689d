/*
 * Turns the shared JSON files of a content folder into lists of plain records. Both entry points
 * at the end run the same six readers in the same order, and differ only in the Faults they pass
 * along: one ends at the first fault, the other gathers every fault. Five readers go through
 * read_named_file, which opens the file, loops over the names and hands each entry to a lambda;
 * the build list is an array and has a loop of its own. A record is filled in a local variable and
 * appended to `out` only after its last field has passed, so a half-read one never lands there.
 */
#include "engine/content/content_folder.h"

#include <algorithm>
#include <filesystem>

#include "engine/audio/sound_recipe.h"
#include "engine/content/field_values.h"
#include "engine/content/json_file.h"
#include "engine/content/messages.h"

namespace engine::content {
namespace {

using nlohmann::json;

// These names serve twice: as meshes every folder has, and as the accepted values of "primitive"
// in meshes.json. The message in read_meshes spells them out by hand, so a new name has to be
// added there as well.
const std::vector<std::string_view> kPrimitives = {"box", "sphere", "capsule", "cylinder", "plane"};

// Null means the key is absent, and callers then keep the default. A key written as null is still
// present: the pointer leads to a JSON null, which the callers' type tests refuse. The pointer
// looks into `j` and lives no longer than it does.
const json* member(const json& j, const char* key) {
  const auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

// The result is false in all cases, so that a reader can set the message and fail in one
// statement: return expected(...).
bool expected(std::string& error, const std::string& where, const std::string& what,
              const json& found) {
  error = where + ": expected " + what + ", found " + describe_json(found);
  return false;
}

// Stops at the first unknown key, so an entry with two misspelled keys gives one message at a
// time, even in a full check. Comment keys are let through wherever this is used.
bool check_keys(const std::string& where, const json& j,
                const std::vector<std::string_view>& allowed, std::string& error) {
  for (const auto& [key, value] : j.items()) {
    if (is_comment_key(key) || std::find(allowed.begin(), allowed.end(), key) != allowed.end()) {
      continue;
    }
    error = where + ": unknown key " + in_quotes(key) + did_you_mean(key, allowed);
    return false;
  }
  return true;
}

// What the readers found wrong: the first fault only for a load, every fault for a check.
class Faults {
 public:
  explicit Faults(bool keep_going) : keep_going_(keep_going) {}
  // Takes the fault out of `error`. True when reading should stop.
  bool add(std::string& error) {
    // The same string is used again for the next entry, and a moved-from string may hold anything,
    // so it is cleared here.
    all_.push_back(std::move(error));
    error.clear();
    return !keep_going_;
  }
  // Unlike the result of add, this stays false until a fault has been taken, so a load can ask it
  // after each reader.
  bool stop() const { return !keep_going_ && !all_.empty(); }
  bool keep_going() const { return keep_going_; }
  const std::vector<std::string>& all() const { return all_; }

 private:
  bool keep_going_;
  std::vector<std::string> all_;
};

// A file of named entries: {"name": {...}, ...}. An absent file declares nothing. With a check
// the entries after a broken one are still read, and the broken one is declared all the same
// (by `stand_in`), so that every scene naming it is not reported as well.
template <class ReadOne, class StandIn>
void read_named_file(const Assets& assets, const char* file, const char* what, Faults& faults,
                     ReadOne&& read_one, StandIn&& stand_in) {
  std::string error;
  json doc;
  bool missing = false;
  // With `missing` passed in, an absent file can be told from one that is there but cannot be read
  // or parsed. Only the second is a fault.
  if (!read_content_json(assets, file, doc, error, &missing)) {
    if (!missing) faults.add(error);
    return;
  }
  if (!doc.is_object()) {
    expected(error, file, std::string("an object of ") + what + "s by name", doc);
    faults.add(error);
    return;
  }
  for (const auto& [name, entry] : doc.items()) {
    // Comment keys are skipped before the type test, so a comment may be plain text where an entry
    // must be an object.
    if (is_comment_key(name)) continue;
    const std::string where = std::string(file) + ": " + what + " " + in_quotes(name);
    // read_one has to set `error` whenever it returns false, because that text is what gets
    // recorded below.
    const bool ok = entry.is_object() ? read_one(name, entry, where, error)
                                      : expected(error, where, "an object", entry);
    if (ok) continue;
    if (faults.add(error)) return;
    stand_in(name);
  }
}

template <class T>
auto stand_in_for(std::vector<T>& list) {
  return [&list](const std::string& name) {
    T entry;
    entry.name = name;
    list.push_back(std::move(entry));
  };
}

// A colour's numbers are fractions of full intensity; 2 or -1 is a typo, never a colour.
const FieldRange kColorRange{0.0, 1.0, false};
// One bound serves x, y and z alike, through in_range.
const FieldRange kVertexRange{-kCoordinateLimit, kCoordinateLimit, false};

// A path that names a folder where a file should be is refused as such, not as missing.
bool file_in_folder(const Assets& assets, const std::string& path, std::string& why) {
  std::filesystem::path full;
  if (!assets.resolve_path(path, full, why)) return false;
  // With an error_code these tests do not throw. If the file system reports an error, both give
  // false and the path is described as not found.
  std::error_code ec;
  if (std::filesystem::is_directory(full, ec)) {
    why = in_quotes(path) + " is a folder, not a file";
    return false;
  }
  if (!std::filesystem::is_regular_file(full, ec)) {
    why = in_quotes(path) + " not found in the content folder";
    return false;
  }
  return true;
}

void read_materials(const Assets& assets, ContentFolder& out, Faults& faults) {
  read_named_file(
      assets, "materials.json", "material", faults,
      [&](const std::string& name, const json& j, const std::string& where, std::string& error) {
        if (!check_keys(where, j, {"color"}, error)) return false;
        Material m;
        m.name = name;
        if (const json* color = member(j, "color")) {
          // The first pass settles the shape and the types, the second the range, so that each
          // gets its own message. [1, 0.5] fails here on its size, while [1, 0.5, 2] passes here
          // and is refused below with the allowed range named.
          bool ok = color->is_array() && (color->size() == 3 || color->size() == 4);
          for (size_t k = 0; ok && k < color->size(); ++k) {
            ok = float_from_json((*color)[k], m.color[static_cast<int>(k)]);
          }
          if (!ok) return expected(error, where + ": color", "[r, g, b] or [r, g, b, a]", *color);
          for (size_t k = 0; k < color->size(); ++k) {
            if (!kColorRange.contains(m.color[static_cast<int>(k)])) {
              return expected(error, where + ": color",
                              "[r, g, b] or [r, g, b, a] with each " + kColorRange.describe(),
                              *color);
            }
          }
          // Three numbers leave alpha unsaid, so it is set to 1 here whatever a Material starts
          // with. With four, the written alpha stands.
          if (color->size() == 3) m.color.a = 1.0f;
        }
        out.materials.push_back(std::move(m));
        return true;
      },
      stand_in_for(out.materials));
}

// Both keys are optional, and an absent one leaves the default of AnimationClip in place.
void read_clips(const Assets& assets, ContentFolder& out, Faults& faults) {
  read_named_file(
      assets, "clips.json", "clip", faults,
      [&](const std::string& name, const json& j, const std::string& where, std::string& error) {
        if (!check_keys(where, j, {"length", "wrap"}, error)) return false;
        AnimationClip c;
        c.name = name;
        if (const json* length = member(j, "length")) {
          // The conversion has to come first, since c.length holds the written number only when it
          // succeeded. A clip of 0 seconds is refused, though a sound of 0 seconds is accepted
          // further down.
          if (!float_from_json(*length, c.length) || c.length <= 0.0f) {
            return expected(error, where + ": length", "a number of seconds above 0", *length);
          }
        }
        if (const json* wrap = member(j, "wrap")) {
          // Comparing JSON with a text is false for any other type, so a value such as true or 1
          // needs no type test and ends in the last branch.
          if (*wrap == "once") {
            c.wrap = WrapMode::Once;
          } else if (*wrap == "loop") {
            c.wrap = WrapMode::Loop;
          } else {
            return expected(error, where + ": wrap", "\"once\" or \"loop\"", *wrap);
          }
        }
        out.clips.push_back(std::move(c));
        return true;
      },
      stand_in_for(out.clips));
}

void read_sounds(const Assets& assets, ContentFolder& out, Faults& faults) {
  read_named_file(
      assets, "sounds.json", "sound", faults,
      [&](const std::string& name, const json& j, const std::string& where, std::string& error) {
        if (!check_keys(where, j, {"file", "recipe", "length"}, error)) return false;
        Sound s;
        s.name = name;
        const json* file = member(j, "file");
        const json* recipe = member(j, "recipe");
        // Exactly one of the two must be given. The comparison is true when both are there (true
        // and true) and when neither is (false and false), so one test refuses both cases.
        if ((file != nullptr) == (recipe != nullptr)) {
          error = where + ": give either \"file\" or \"recipe\"";
          return false;
        }
        if (file) {
          if (!file->is_string()) return expected(error, where + ": file", "a path", *file);
          std::filesystem::path full;
          std::string why;
          // file_in_folder gives the exact reason for a refusal but keeps the full path to itself,
          // so the path is resolved a second time to fill `full`.
          if (!file_in_folder(assets, file->get_ref<const std::string&>(), why) ||
              !assets.resolve_path(file->get_ref<const std::string&>(), full, why)) {
            error = where + ": file: " + why;
            return false;
          }
          // A damaged clip is refused here, where the content is checked, rather than found
          // silent when a window's sound output opens it; its header also gives its length.
          float seconds = 0.0f;
          if (!wav_file_seconds(full.string(), seconds, why)) {
            error = where + ": file: " + in_quotes(file->get_ref<const std::string&>()) + " " + why;
            return false;
          }
          // The path is kept as the JSON gives it; `full` was needed only to open the file.
          s.file = file->get<std::string>();
          s.length = seconds;
        } else {
          // The type is tested first because get_ref throws on a value that is not a string.
          if (!recipe->is_string() || recipe->get_ref<const std::string&>().empty()) {
            return expected(error, where + ": recipe", "a recipe such as \"tone 440 0.2\"",
                            *recipe);
          }
          s.recipe = recipe->get<std::string>();
          SoundRecipe parsed;
          std::string why;
          // The recipe is parsed to prove that it can be read and to learn its length. The record
          // keeps the text, not the parsed form.
          if (!parse_sound_recipe(s.recipe, parsed, why)) {
            error = where + ": " + why;
            return false;
          }
          s.length = parsed.seconds;
        }
        // A written length replaces the one found above. A file that lasts 1.5 seconds with
        // "length": 2 is recorded as 2 seconds. This must stay after both branches, or they would
        // overwrite it.
        if (const json* length = member(j, "length")) {
          if (!float_from_json(*length, s.length) || s.length < 0.0f) {
            return expected(error, where + ": length", "a number of seconds, 0 or more", *length);
          }
        }
        out.sounds.push_back(std::move(s));
        return true;
      },
      stand_in_for(out.sounds));
}

// Fills `m` as it goes and leaves it half filled on failure, so the caller must then drop it.
// Vertices have to be read before indices, and indices before slots, because each step is checked
// against the size of the one before.
bool read_triangles(const json& j, const std::string& where, Mesh& m, std::string& error) {
  const json* vertices = member(j, "vertices");
  const json* indices = member(j, "indices");
  if (!vertices || !indices) {
    error = where + ": give \"primitive\", or both \"vertices\" and \"indices\"";
    return false;
  }
  if (!vertices->is_array() || vertices->empty()) {
    return expected(error, where + ": vertices", "an array of [x, y, z]", *vertices);
  }
  for (size_t i = 0; i < vertices->size(); ++i) {
    Vec3 v;
    if (!vec3_from_json((*vertices)[i], v)) {
      return expected(error, where + ": vertices[" + std::to_string(i) + "]", "[x, y, z]",
                      (*vertices)[i]);
    }
    if (!in_range(v, kVertexRange)) {
      return expected(error, where + ": vertices[" + std::to_string(i) + "]",
                      "[x, y, z] with each " + kVertexRange.describe(), (*vertices)[i]);
    }
    m.vertices.push_back(v);
  }
  if (!indices->is_array() || indices->empty() || indices->size() % 3 != 0) {
    return expected(error, where + ": indices", "an array of vertex numbers, three a triangle",
                    *indices);
  }
  for (size_t i = 0; i < indices->size(); ++i) {
    int index = -1;
    // With 4 vertices the valid numbers are 0 to 3. The vertices array cannot be empty at this
    // point, so the size() - 1 in the message does not wrap around.
    if (!int32_from_json((*indices)[i], index) || index < 0 ||
        static_cast<size_t>(index) >= m.vertices.size()) {
      return expected(error, where + ": indices[" + std::to_string(i) + "]",
                      "a vertex number from 0 to " + std::to_string(m.vertices.size() - 1),
                      (*indices)[i]);
    }
    m.indices.push_back(static_cast<uint32_t>(index));
  }
  // Slots divide the index list into consecutive runs, and may be left out. For 12 indices, [6, 6]
  // and [12, 0] both pass, since a slot may be empty. [6, 3] fails because it adds up to 9, and
  // [8, 4] because 8 is not a multiple of 3.
  if (const json* slots = member(j, "slots")) {
    const std::string want =
        "index counts, one for each material slot, each a multiple of 3, "
        "that add up to the " +
        std::to_string(m.indices.size()) + " indices";
    if (!slots->is_array() || slots->empty())
      return expected(error, where + ": slots", want, *slots);
    // The sum is kept in size_t because several counts that each fit an int could together
    // overflow one.
    size_t total = 0;
    for (const json& n : *slots) {
      int count = -1;
      if (!int32_from_json(n, count) || count < 0 || count % 3 != 0) {
        return expected(error, where + ": slots", want, *slots);
      }
      m.slots.push_back(static_cast<uint32_t>(count));
      total += static_cast<size_t>(count);
    }
    if (total != m.indices.size()) return expected(error, where + ": slots", want, *slots);
  }
  return true;
}

void read_meshes(const Assets& assets, ContentFolder& out, Faults& faults) {
  // The primitives go in before the file is opened, so they are there even when meshes.json is
  // absent or broken.
  for (std::string_view p : kPrimitives) {
    Mesh m;
    m.name = std::string(p);
    m.primitive = std::string(p);
    out.meshes.push_back(std::move(m));
  }
  read_named_file(
      assets, "meshes.json", "mesh", faults,
      [&](const std::string& name, const json& j, const std::string& where, std::string& error) {
        // Names from the file share one list with the primitives, so a second "box" would make the
        // name ambiguous.
        if (std::find(kPrimitives.begin(), kPrimitives.end(), name) != kPrimitives.end()) {
          error = where + ": the name is taken by a built-in primitive";
          return false;
        }
        if (!check_keys(where, j, {"primitive", "vertices", "indices", "slots"}, error))
          return false;
        Mesh m;
        m.name = name;
        if (const json* primitive = member(j, "primitive")) {
          // A mesh is either a primitive or its own triangles. Slots count as triangle data here,
          // so "primitive" with only "slots" is refused too.
          if (member(j, "vertices") || member(j, "indices") || member(j, "slots")) {
            error = where + ": give \"primitive\" or \"vertices\" and \"indices\", not both";
            return false;
          }
          if (!primitive->is_string() ||
              std::find(kPrimitives.begin(), kPrimitives.end(),
                        primitive->get_ref<const std::string&>()) == kPrimitives.end()) {
            return expected(error, where + ": primitive",
                            "one of \"box\", \"sphere\", \"capsule\", \"cylinder\", \"plane\"",
                            *primitive);
          }
          m.primitive = primitive->get<std::string>();
        } else if (!read_triangles(j, where, m, error)) {
          return false;
        }
        out.meshes.push_back(std::move(m));
        return true;
      },
      stand_in_for(out.meshes));
}

bool read_build_entry(const Assets& assets, const json& j, const std::string& where,
                      ContentFolder& out, std::string& error) {
  if (!j.is_object()) return expected(error, where, "{\"name\": ..., \"path\": ...}", j);
  if (!check_keys(where, j, {"index", "name", "path"}, error)) return false;
  SceneEntry e;
  const json* name = member(j, "name");
  const json* path = member(j, "path");
  if (!name || !name->is_string() || name->get_ref<const std::string&>().empty()) {
    // A missing key is described as a JSON null, since there is no value to show.
    return expected(error, where + ": name", "a scene name", name ? *name : json());
  }
  e.name = name->get<std::string>();
  if (!path || !path->is_string()) {
    return expected(error, where + ": path", "a path such as \"scenes/level1.json\"",
                    path ? *path : json());
  }
  e.path = path->get<std::string>();
  if (const json* index = member(j, "index")) {
    if (!int32_from_json(*index, e.build_index) || e.build_index < 0) {
      return expected(error, where + ": index",
                      "a build index of 0 or more (leave it out for a scene loaded by name)",
                      *index);
    }
  }
  // Only entries already accepted are compared, so of two that clash the later one is reported. If
  // "a" and "b" both have index 0, the fault is put on "b" and names "a". A negative build_index
  // is left out of the index test, so entries holding one cannot clash over it.
  for (const SceneEntry& other : out.scenes) {
    if (other.name == e.name) {
      error = where + ": the name " + in_quotes(e.name) + " is used twice";
      return false;
    }
    if (e.build_index >= 0 && other.build_index == e.build_index) {
      error = where + ": index " + std::to_string(e.build_index) + " is already used by " +
              in_quotes(other.name);
      return false;
    }
  }
  std::string why;
  if (!file_in_folder(assets, e.path, why)) {
    error = where + ": path: " + why;
    return false;
  }
  out.scenes.push_back(std::move(e));
  return true;
}

// The list itself, {"scenes": [...]}; null (with `error` set) when the file is not one.
const json* scene_list(const json& doc, const std::string& file, std::string& error) {
  // The pointer returned looks into `doc`, so the document must be kept alive while the list is
  // read.
  if (!doc.is_object()) {
    expected(error, file, "{\"scenes\": [...]}", doc);
    return nullptr;
  }
  if (!check_keys(file, doc, {"scenes"}, error)) return nullptr;
  const json* scenes = member(doc, "scenes");
  if (!scenes) {
    error = file + ": \"scenes\" is missing";
    return nullptr;
  }
  if (!scenes->is_array()) {
    expected(error, file + ": scenes", "an array", *scenes);
    return nullptr;
  }
  return scenes;
}

void read_build_list(const Assets& assets, ContentFolder& out, Faults& faults) {
  const std::string file = "build.json";
  std::string error;
  json doc;
  // No `missing` flag is passed here, so an absent build.json is a fault like any other.
  const json* scenes =
      read_content_json(assets, file, doc, error) ? scene_list(doc, file, error) : nullptr;
  if (!scenes) {
    faults.add(error);
    return;
  }
  for (size_t i = 0; i < scenes->size(); ++i) {
    const std::string where = file + ": scenes[" + std::to_string(i) + "]";
    // The fault is added only when the entry failed. A load then stops, and a check goes on with
    // the next entry.
    if (!read_build_entry(assets, (*scenes)[i], where, out, error) && faults.add(error)) return;
  }
}

// Friction has no upper limit, while bounciness may be 0, 1 or anything between. An absent key
// keeps the default.
void read_physics_materials(const Assets& assets, ContentFolder& out, Faults& faults) {
  read_named_file(
      assets, "physics_materials.json", "physics material", faults,
      [&](const std::string& name, const json& j, const std::string& where, std::string& error) {
        if (!check_keys(where, j, {"friction", "bounciness"}, error)) return false;
        PhysicsMaterial m;
        m.name = name;
        if (const json* friction = member(j, "friction")) {
          if (!float_from_json(*friction, m.friction) || m.friction < 0.0f) {
            return expected(error, where + ": friction", "a number of at least 0", *friction);
          }
        }
        if (const json* bounciness = member(j, "bounciness")) {
          if (!float_from_json(*bounciness, m.bounciness) || m.bounciness < 0.0f ||
              m.bounciness > 1.0f) {
            return expected(error, where + ": bounciness", "a number from 0 to 1", *bounciness);
          }
        }
        out.physics_materials.push_back(std::move(m));
        return true;
      },
      stand_in_for(out.physics_materials));
}

}  // namespace

// Entries are appended and `out` is not cleared first, so it should come in empty. On failure it
// still holds whatever was read before the fault, and the caller should discard it. On success
// `error` is emptied.
bool read_content_folder(const Assets& assets, ContentFolder& out, std::string& error) {
  Faults faults(false);
  // The loop deduces one pointer type for the whole list, so all the readers must keep the same
  // signature.
  for (auto* read : {&read_build_list, &read_materials, &read_clips, &read_sounds, &read_meshes,
                     &read_physics_materials}) {
    read(assets, out, faults);
    if (faults.stop()) break;
  }
  error = faults.all().empty() ? std::string() : faults.all().front();
  return faults.all().empty();
}

void check_content_folder(const Assets& assets, ContentFolder& out,
                          std::vector<std::string>& errors) {
  // No reader looks at what another has put into `out`, so a broken file does not keep the later
  // ones from being checked. The faults come out in reader order, after anything `errors` already
  // held.
  Faults faults(true);
  for (auto* read : {&read_build_list, &read_materials, &read_clips, &read_sounds, &read_meshes,
                     &read_physics_materials}) {
    read(assets, out, faults);
  }
  errors.insert(errors.end(), faults.all().begin(), faults.all().end());
}

}  // namespace engine::content

/*
 * Loads small content folders into a World and checks what they become and how bad content is
 * refused. Two component types defined here supply the fields, references and operations that the
 * content uses, and one of them notes in OnLoad what it could already see. Good content comes
 * mostly from a fixture folder, while the failing cases write folders of their own and look for
 * pieces of the error text. Loading takes two steps in a fixed order: the folder first, for the
 * scene list and assets, then a scene. `g_loads` and the static `debug_draw` outlive a test, so
 * tests that check them reset them first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/content_check.h"
#include "engine/content/loader.h"
#include "engine/core/world.h"
#include "tests/support/case_names.h"

namespace {

using engine::Component;
using engine::Object;
using engine::Vec3;
using engine::World;
namespace fs = std::filesystem;

// Every OnLoad of a test component, as "object name", in the order they ran.
std::vector<std::string> g_loads;

// What typed references and bindings point at. Its two operations differ on purpose: `bump` takes
// an integer, so a binding's argument can be of the wrong kind, while `reset` takes none.
class ContentTestTarget : public Component {
 public:
  int value = 0;
  int bumped = 0;

  // The strings are the names content files use, so renaming one here breaks the fixture and the
  // JSON written in the tests below.
  static void describe(engine::TypeBuilder<ContentTestTarget>& t) {
    t.field("value", &ContentTestTarget::value)
        .op("bump", &ContentTestTarget::bump)
        .op("reset", &ContentTestTarget::reset);
  }

  void bump(int by) { bumped += by; }
  void reset() { bumped = 0; }
};

// The gaps between the values matter: 4 lies between the smallest and the largest and is still no
// mood, so checking only the two ends would wrongly let it through.
enum class ContentTestMood { Calm = 0, Curious = 3, Angry = 7 };

// Has a field for each kind of value the tests write: plain values, an enum, references to objects
// and components, assets, a binding, lists, an optional and a static. The defaults count too,
// since tests compare against them where content leaves a field out.
class ContentTestThing : public Component {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0.0f;
  std::string label;
  Vec3 offset{0.0f};
  engine::Quat facing{1.0f, 0.0f, 0.0f, 0.0f};
  ContentTestMood mood = ContentTestMood::Calm;
  engine::Handle<Object> target;
  engine::Handle<ContentTestTarget> partner;
  const engine::Material* material = nullptr;
  const engine::AnimationClip* clip = nullptr;
  const engine::Sound* sound = nullptr;
  const engine::Mesh* mesh = nullptr;
  const engine::TemplateAsset* spawn = nullptr;
  engine::Binding on_use;
  std::vector<int> counts;
  std::vector<engine::Handle<Object>> waypoints;
  std::vector<const engine::Material*> palette;
  float ratio = 0.5f;
  Vec3 size{1.0f};
  // The default is neither unset nor 0, so a field written as null, one written as 0 and one left
  // out give three different results.
  std::optional<int> wanted = 2;
  // Belongs to the class and not to a world, so destroying a world does not put it back. Tests
  // that check it set it to false first.
  static bool debug_draw;

  // What OnLoad found, to show that every field and reference was in place before it ran.
  std::string target_at_load;
  // Tells three cases apart in OnLoad: -1 for no partner, 0 for a partner whose field still has
  // its default, and the written value when all was in place.
  int partner_value_at_load = -1;

  // The limits `range`, `above` and `at_least` each belong to the field named just before them, so
  // a field inserted between the two would take the limit over. `above(0)` refuses 0 itself,
  // `at_least(0)` accepts it, and on the vector `size` the limit holds for each axis.
  static void describe(engine::TypeBuilder<ContentTestThing>& t) {
    t.field("flag", &ContentTestThing::flag)
        .field("count", &ContentTestThing::count)
        .field("speed", &ContentTestThing::speed)
        .field("label", &ContentTestThing::label)
        .field("offset", &ContentTestThing::offset)
        .field("facing", &ContentTestThing::facing)
        .enum_field("mood", &ContentTestThing::mood, {{"Calm", 0}, {"Curious", 3}, {"Angry", 7}})
        .field("target", &ContentTestThing::target)
        .field("partner", &ContentTestThing::partner)
        .field("material", &ContentTestThing::material)
        .field("clip", &ContentTestThing::clip)
        .field("sound", &ContentTestThing::sound)
        .field("mesh", &ContentTestThing::mesh)
        .field("spawn", &ContentTestThing::spawn)
        .field("on_use", &ContentTestThing::on_use)
        .field("counts", &ContentTestThing::counts)
        .field("waypoints", &ContentTestThing::waypoints)
        .field("palette", &ContentTestThing::palette)
        .field("ratio", &ContentTestThing::ratio)
        .range(0, 1)
        .field("size", &ContentTestThing::size)
        .above(0)
        .field("wanted", &ContentTestThing::wanted)
        .at_least(0)
        .static_field("debug_draw", &ContentTestThing::debug_draw);
  }

 protected:
  // Copies what the references show at this moment. Looking at them after the load could not tell
  // whether they were resolved before or after OnLoad ran.
  void OnLoad() override {
    g_loads.push_back(object().name());
    target_at_load = target ? target->name() : "(none)";
    partner_value_at_load = partner ? partner->value : -1;
  }
};

bool ContentTestThing::debug_draw = false;

void register_test_types() {
  // The registry is shared by the whole process and many tests call this function. Initializing a
  // function's static runs the lambda on the first call only, so each type is added once.
  static const bool registered = [] {
    engine::Registry::global().add<ContentTestTarget>("ContentTestTarget");
    engine::Registry::global().add<ContentTestThing>("ContentTestThing");
    return true;
  }();
  (void)registered;
}

const fs::path kFixture = fs::path(RATGAME_SOURCE_DIR) / "tests/data/content";

// Needs an object that carries a T. It uses EXPECT because gtest's ASSERT macros work only in
// functions that return void, and this one returns a reference.
template <class T>
T& component_on(Object* o) {
  EXPECT_NE(o, nullptr);
  T* c = o ? o->get_component<T>() : nullptr;
  EXPECT_NE(c, nullptr);
  return *c;
}

// Gives each test a new world with the fixture folder loaded but no scene, so a test picks the
// scene or template it needs.
class ContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_test_types();
    g_loads.clear();
    ContentTestThing::debug_draw = false;
    std::string error;
    // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with an
    // empty world.
    ASSERT_TRUE(engine::content::load_content_folder(world_, kFixture, error)) << error;
  }

  // The `true` makes the search include inactive objects. The tests need that for the shelf, which
  // is switched off, and for the lamp below it.
  Object* find(std::string_view path) { return world_.find_object(path, true); }

  World world_;
};

TEST_F(ContentTest, FolderDeclaresScenesAndAssets) {
  const auto& scenes = world_.scene_list();
  ASSERT_EQ(scenes.size(), 3u);
  EXPECT_EQ(scenes[1].name, "cellar");
  // Place in the list and build index are separate things: the second scene has index 1, while the
  // third is listed with -1.
  EXPECT_EQ(scenes[1].build_index, 1);
  EXPECT_EQ(scenes[1].path, "scenes/cellar.json");
  EXPECT_EQ(scenes[2].build_index, -1);

  const engine::Assets& a = world_.assets();
  ASSERT_NE(a.material("rat_white"), nullptr);
  EXPECT_FLOAT_EQ(a.material("rat_white")->color.b, 0.9f);
  EXPECT_FLOAT_EQ(a.material("rat_white")->color.a, 1.0f);
  ASSERT_NE(a.clip("Walk"), nullptr);
  EXPECT_EQ(a.clip("Walk")->wrap, engine::WrapMode::Loop);
  EXPECT_EQ(a.clip("Squeak")->wrap, engine::WrapMode::Once);
  EXPECT_EQ(a.sound("click")->file, "sounds/click.wav");
  EXPECT_EQ(a.sound("beep")->recipe, "tone 880 0.1");
  EXPECT_EQ(a.mesh("plate")->primitive, "cylinder");
  EXPECT_EQ(a.mesh("wedge")->indices.size(), 3u);
  // These five names are there without a mesh file of their own: a later test finds `plane` in a
  // folder that has no meshes.json.
  for (const char* p : {"box", "sphere", "capsule", "cylinder", "plane"}) {
    ASSERT_NE(a.mesh(p), nullptr) << p;
    EXPECT_EQ(a.mesh(p)->primitive, p);
  }
}

TEST_F(ContentTest, SceneSetsFieldsPlacementAndHierarchy) {
  std::string error;
  ASSERT_TRUE(engine::content::load_scene_file(world_, "scenes/hall.json", error)) << error;

  Object* sensor = find("Sensor");
  ASSERT_NE(sensor, nullptr);
  EXPECT_EQ(sensor->tag(), "sensor");
  EXPECT_EQ(sensor->local_position(), Vec3(1, 2, 3));
  // Rotations are written in degrees and kept as quaternions, so the angle is converted back and
  // compared with a tolerance.
  EXPECT_NEAR(sensor->local_euler_angles().y, 90.0f, 1e-3f);
  EXPECT_EQ(sensor->local_scale(), Vec3(2.0f));
  EXPECT_EQ(find("Room")->local_scale(), Vec3(1, 2, 3));

  auto& t = component_on<ContentTestThing>(sensor);
  EXPECT_TRUE(t.flag);
  EXPECT_EQ(t.count, -7);
  EXPECT_FLOAT_EQ(t.speed, 2.5f);
  EXPECT_EQ(t.label, "hello");
  EXPECT_EQ(t.offset, Vec3(0.5f, 1.0f, -2.0f));
  // The same conversion applies to a component's rotation field, not just to an object's own
  // placement.
  EXPECT_NEAR(engine::euler_from_quat(t.facing).y, 180.0f, 1e-3f);
  EXPECT_EQ(t.mood, ContentTestMood::Curious);
  EXPECT_EQ(t.material, world_.assets().material("rat_grey"));
  EXPECT_EQ(t.clip, world_.assets().clip("Walk"));
  EXPECT_EQ(t.sound, world_.assets().sound("click"));
  EXPECT_EQ(t.mesh, world_.assets().mesh("plate"));
  ASSERT_NE(t.spawn, nullptr);
  EXPECT_EQ(t.spawn->path, "templates/rat.json");
  EXPECT_EQ(t.counts, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(t.palette.size(), 2u);
  EXPECT_EQ(t.palette[1], world_.assets().material("rat_white"));
  // A static field is written through one component's block in the scene, yet it changes the value
  // for the whole class.
  EXPECT_TRUE(ContentTestThing::debug_draw);

  Object* shelf = find("Room/Shelf");
  ASSERT_NE(shelf, nullptr);
  // Being inactive does not keep an object from being built: the lamp below it has its component
  // and its value of 11.
  EXPECT_FALSE(shelf->active_self());
  EXPECT_EQ(shelf->parent(), find("Room"));
  EXPECT_EQ(shelf->local_position(), Vec3(0, 1, 0));
  EXPECT_EQ(component_on<ContentTestTarget>(find("Room/Shelf/Lamp")).value, 11);
  EXPECT_FALSE(component_on<ContentTestTarget>(find("Lantern")).enabled());
}

TEST_F(ContentTest, ReferencesResolveInTheFileThatWroteThem) {
  std::string error;
  ASSERT_TRUE(engine::content::load_scene_file(world_, "scenes/hall.json", error)) << error;
  auto& t = component_on<ContentTestThing>(find("Sensor"));
  Object* lantern = find("Lantern");

  // A bare name is the first match depth first: the lamp on the (inactive) shelf.
  EXPECT_EQ(t.target.get(), find("Room/Shelf/Lamp"));
  // A typed reference holds the component on the named object, not the object itself.
  EXPECT_EQ(t.partner.get(), lantern->get_component<ContentTestTarget>());
  ASSERT_EQ(t.waypoints.size(), 3u);
  EXPECT_EQ(t.waypoints[0].get(), find("Room"));
  // A scene can reach inside an instance by a path that starts at the instance's name.
  EXPECT_EQ(t.waypoints[2].get(), find("Rat_B/Body/Tail"));
  EXPECT_EQ(t.on_use.target.get(), lantern);
  EXPECT_EQ(t.on_use.component, "ContentTestTarget");
  EXPECT_EQ(t.on_use.operation, "bump");
  // The argument arrives as an integer, the kind that `bump` takes, and not as text or a
  // floating-point number.
  EXPECT_EQ(t.on_use.arg.kind, engine::Value::Kind::Int);
  EXPECT_EQ(t.on_use.arg.i, 3);

  // Inside each instance the template's own names point at that instance's objects.
  for (const char* rat : {"Rat_A", "Rat_B"}) {
    SCOPED_TRACE(rat);
    Object* root = find(rat);
    Object* body = root->find_child("Body");
    auto& body_thing = component_on<ContentTestThing>(body);
    // Both rats have a `Tail`. A search through the whole scene by bare name would hand both
    // bodies the same one, so each instance has to look among its own objects.
    EXPECT_EQ(body_thing.target.get(), body->find_child("Tail"));
    EXPECT_EQ(body_thing.partner.get(), root->get_component<ContentTestTarget>());
  }
  Object* a_body = find("Rat_A/Body");
  // References also work upwards, from a child to its parent in the same template.
  EXPECT_EQ(component_on<ContentTestThing>(a_body->find_child("Tail")).target.get(), a_body);
  // A reference written in the scene's block of an instance resolves among the scene's objects.
  EXPECT_EQ(component_on<ContentTestThing>(find("Rat_B")).target.get(), find("Rat_B/Hat"));
}

TEST_F(ContentTest, InstanceKeysAndOverridesApply) {
  std::string error;
  ASSERT_TRUE(engine::content::load_scene_file(world_, "scenes/hall.json", error)) << error;
  Object* a = find("Rat_A");
  Object* b = find("Rat_B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(find("Rat"), nullptr);  // both instances were renamed
  EXPECT_EQ(a->tag(), "rat");
  EXPECT_EQ(b->tag(), "boss");
  // The two positions differ though the template is the same: placement belongs to the instance.
  EXPECT_EQ(a->local_position(), Vec3(5, 0, 0));
  EXPECT_EQ(b->local_position(), Vec3(-5, 0, 0));

  // The override of 99 for Rat_B must stay with that instance. If it were written into the shared
  // template, Rat_A would show it as well.
  EXPECT_EQ(component_on<ContentTestThing>(a->find_child("Body")).count, 0);
  EXPECT_EQ(component_on<ContentTestThing>(b->find_child("Body")).count, 99);
  Object* b_tail = b->find_child("Body/Tail");
  EXPECT_TRUE(a->find_child("Body/Tail")->active_self());
  EXPECT_FALSE(b_tail->active_self());
  auto& tail_thing = component_on<ContentTestThing>(b_tail);
  EXPECT_EQ(tail_thing.target.get(), find("Lantern"));  // the override, in the scene's scope
  EXPECT_EQ(tail_thing.material, world_.assets().material("rat_white"));
  EXPECT_EQ(tail_thing.count, 4);  // the template's value where the override is silent

  // What the instance adds goes onto its root, after the template's own.
  ASSERT_EQ(b->components().size(), 2u);
  // This component was added in the scene's block. With the template's own ContentTestTarget it
  // makes the two counted above.
  EXPECT_EQ(component_on<ContentTestThing>(b).mood, ContentTestMood::Angry);
  EXPECT_EQ(b->child_count(), 2u);
  EXPECT_EQ(b->child(1)->name(), "Hat");
  EXPECT_EQ(a->child_count(), 1u);
}

TEST_F(ContentTest, OnLoadRunsAfterEveryFieldIsSetInFileOrder) {
  std::string error;
  ASSERT_TRUE(engine::content::load_scene_file(world_, "scenes/hall.json", error)) << error;
  // Inactive objects (the shelf, Rat_B's tail) do not load yet.
  EXPECT_EQ(g_loads, (std::vector<std::string>{"Sensor", "Body", "Tail", "Rat_B", "Body"}));
  auto& t = component_on<ContentTestThing>(find("Sensor"));
  EXPECT_EQ(t.target_at_load, "Lamp");
  // Sensor is the first to run OnLoad and already reads 42 from the lantern. So all objects are
  // built, filled in and linked before the first OnLoad runs, not one object at a time.
  EXPECT_EQ(t.partner_value_at_load, 42);  // a later object, with its own field already set
  auto& rat_b = component_on<ContentTestThing>(find("Rat_B"));
  EXPECT_EQ(rat_b.target_at_load, "Hat");
}

TEST_F(ContentTest, TemplateInstancesAreIndependentTrees) {
  // No scene is loaded in this test, so `g_loads` holds only what these two calls cause.
  Object* first =
      world_.instantiate("templates/nest.json", Vec3(1, 0, 0), engine::Quat(1, 0, 0, 0));
  Object* second =
      world_.instantiate("templates/nest.json", Vec3(2, 0, 0), engine::Quat(1, 0, 0, 0));
  ASSERT_NE(first, nullptr) << world_.content_error();
  ASSERT_NE(second, nullptr) << world_.content_error();
  ASSERT_NE(first, second);
  EXPECT_EQ(first->position(), Vec3(1, 0, 0));
  EXPECT_EQ(second->position(), Vec3(2, 0, 0));

  for (Object* nest : {first, second}) {
    Object* baby = nest->find_child("Baby");
    ASSERT_NE(baby, nullptr);
    EXPECT_EQ(baby->local_scale(), Vec3(0.5f));
    auto& nest_thing = component_on<ContentTestThing>(nest);
    // The nest holds another template as `Baby`. Its path goes through that inner instance, and
    // must end in this nest's own tail and not in the other nest's.
    EXPECT_EQ(nest_thing.target.get(), nest->find_child("Baby/Body/Tail"));
    EXPECT_EQ(nest_thing.partner.get(), baby->get_component<ContentTestTarget>());
    auto& body_thing = component_on<ContentTestThing>(baby->find_child("Body"));
    EXPECT_EQ(body_thing.target.get(), nest);  // the nest's override, in the nest's scope
    EXPECT_EQ(body_thing.count, 2);
    // The nest's override changed the body's `target` but left `partner` alone, so that one still
    // follows the inner template and points at the baby's root.
    EXPECT_EQ(body_thing.partner.get(), baby->get_component<ContentTestTarget>());
  }
  // Changes a field and a name in the first tree only. The second would follow if the two shared
  // objects or components.
  component_on<ContentTestThing>(first).count = 5;
  first->find_child("Baby")->set_name("Renamed");
  EXPECT_EQ(component_on<ContentTestThing>(second).count, 0);
  EXPECT_NE(second->find_child("Baby"), nullptr);
  EXPECT_EQ(g_loads.size(), 6u);  // nest, body and tail of each
}

TEST_F(ContentTest, PersistentRootsSurviveTheNextSceneLoad) {
  // Loads through the world by the scene's name in the build list, the way that replaces the
  // current scene, where other tests load a scene file by its path.
  ASSERT_TRUE(world_.load_scene_now(*world_.find_scene("hall"))) << world_.content_error();
  ASSERT_NE(find("Music"), nullptr);
  EXPECT_TRUE(find("Music")->survives_scene_loads());
  EXPECT_FALSE(find("Sensor")->survives_scene_loads());
  ASSERT_TRUE(world_.load_scene_now(*world_.find_scene("cellar"))) << world_.content_error();
  EXPECT_NE(find("Music"), nullptr);
  EXPECT_EQ(find("Sensor"), nullptr);
  EXPECT_EQ(find("Rat_A"), nullptr);
  // One root carried over from the hall and two from the cellar. A larger number would mean that
  // something else of the hall was left behind.
  EXPECT_EQ(world_.roots().size(), 3u);  // Music, Cellar, Barrel
  EXPECT_EQ(component_on<ContentTestThing>(find("Cellar")).target.get(), find("Barrel"));
}

TEST(ContentFolder, OnlyBuildListIsRequired) {
  register_test_types();
  const fs::path root = fs::path(testing::TempDir()) / "content_test_minimal";
  // Clears what an interrupted earlier run may have left, since stray files there would change
  // what is loaded.
  fs::remove_all(root);
  fs::create_directories(root / "scenes");
  // The stream is a temporary, so it is flushed and closed at the end of the statement. The load
  // below therefore finds a complete file.
  std::ofstream(root / "build.json") << R"({"scenes": [{"name": "s", "path": "scenes/s.json"}]})";
  std::ofstream(root / "scenes/s.json")
      << R"({"objects": [{"name": "Floor", "components": [{"type": "ContentTestThing",
             "mesh": "plane"}]}]})";
  World world;
  std::string error;
  ASSERT_TRUE(engine::content::load_content_folder(world, root, error)) << error;
  ASSERT_TRUE(engine::content::load_scene_file(world, "scenes/s.json", error)) << error;
  EXPECT_EQ(component_on<ContentTestThing>(world.find_object("Floor")).mesh,
            world.assets().mesh("plane"));
  fs::remove_all(root);
}

// --- bad content ----------------------------------------------------------------------------

// A content folder written for one case. "{ROOT}" in a file stands for the folder's absolute
// path.
class ScratchFolder {
 public:
  // Deletes whatever the folder held before, so two tests that may run at the same time need
  // different names. The cases below put `scene_` or `folder_` before theirs to keep the two
  // groups apart.
  explicit ScratchFolder(const std::string& name)
      : root_(fs::path(testing::TempDir()) / ("content_test_" + name)) {
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~ScratchFolder() { fs::remove_all(root_); }
  void write(const std::string& relative, std::string text) {
    // Replaces the marker, 6 characters long, until none is left. The search starts again from the
    // beginning each time, so it ends only because the folder's path does not itself contain the
    // marker.
    for (size_t at; (at = text.find("{ROOT}")) != std::string::npos;) {
      text.replace(at, 6, root_.string());
    }
    // Makes the folders on the way, so a case can name `templates/t.json` directly. Writing the
    // same path again replaces the file, which some tests use to change content between two loads.
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

struct BadScene {
  // Also becomes part of the scratch folder's name, so it must be unique among the cases and fit
  // for a file name.
  std::string name;
  // The scene's objects after a first one that would run OnLoad and set a class-wide field.
  std::string objects;
  // Written after the usual files, by relative path, so an entry can also replace one of them.
  std::map<std::string, std::string> more_files;
  std::vector<std::string> message;  // pieces the one-line error must contain
};

std::string scene_with(const std::string& objects) {
  return R"({"objects": [
  {"name": "Witness", "components": [{"type": "ContentTestThing", "debug_draw": true}]},
  )" + objects +
         "\n]}\n";
}

// gtest finds this through the argument's type, so it must stay in the namespace of BadScene. It
// makes a failing case show its name instead of the struct's contents.
void PrintTo(const BadScene& c, std::ostream* os) {
  *os << c.name;
}

class BadSceneTest : public ::testing::TestWithParam<BadScene> {};

TEST_P(BadSceneTest, FailsWithOneLineAndLeavesNothing) {
  register_test_types();
  g_loads.clear();
  ContentTestThing::debug_draw = false;
  const BadScene& c = GetParam();
  ScratchFolder folder("scene_" + c.name);
  folder.write("build.json",
               R"({"scenes": [{"index": 0, "name": "bad", "path": "scenes/bad.json"}]})");
  folder.write("materials.json", R"({"rat_grey": {"color": [0.5, 0.5, 0.5]}})");
  folder.write("scenes/bad.json", scene_with(c.objects));
  for (const auto& [path, text] : c.more_files) folder.write(path, text);

  World world;
  std::string error;
  // The folder has to load without trouble: a fault within a scene or template comes to light only
  // when the scene is loaded.
  ASSERT_TRUE(engine::content::load_content_folder(world, folder.root(), error)) << error;
  EXPECT_FALSE(engine::content::load_scene_file(world, "scenes/bad.json", error));
  // Looks for pieces and not the whole text, so a case can leave out parts that vary or do not
  // matter to it.
  for (const std::string& piece : c.message) {
    EXPECT_NE(error.find(piece), std::string::npos) << "missing <" << piece << "> in: " << error;
  }
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  // Witness is correct and stands before the fault. That no object is left, not even this one,
  // shows that a scene loads completely or not at all.
  EXPECT_EQ(world.object_count(), 0u);
  EXPECT_TRUE(world.roots().empty());
  EXPECT_TRUE(g_loads.empty());
  // Witness asks for `true`. Since the field is not part of the world, dropping the world's
  // objects would not undo it, so a refused scene must leave it as it was.
  EXPECT_FALSE(ContentTestThing::debug_draw);
}

std::vector<BadScene> bad_scenes() {
  std::vector<BadScene> cases;
  // One object "A" with a ContentTestThing carrying `fields`.
  auto field_case = [&](const char* name, const std::string& fields,
                        std::vector<std::string> message) {
    // `fields` is pasted in as raw JSON after the type, so it may hold several fields separated by
    // commas, but must not end in one.
    cases.push_back(
        {name,
         R"({"name": "A", "components": [{"type": "ContentTestThing", )" + fields + "}]}",
         {},
         std::move(message)});
  };
  // The start shared by errors about object A: the file, then the object's path. Component and
  // field names follow it.
  const std::string at = "scenes/bad.json: object \"A\": ";
  field_case("number_out_of_range", R"("ratio": 1.5)",
             {at + "ContentTestThing.ratio: expected a number from 0 to 1, found 1.5"});
  // One bad axis is enough to refuse the vector, and the message shows the whole of it. The 0
  // fails because the limit is above 0.
  field_case("vector_out_of_range", R"("size": [1, 0, 1])",
             {at + "ContentTestThing.size: expected [x, y, z] with each above 0, found [1, 0, 1]"});
  // `offset` has no limit in describe(), yet it is held to a million either way, like positions.
  field_case("vector_beyond_coordinates", R"("offset": [0, -2000000, 0])",
             {at + "ContentTestThing.offset: expected [x, y, z] with each from -1000000 to "
                   "1000000, found [0, -2000000, 0]"});
  field_case("optional_out_of_range", R"("wanted": -1)",
             {at + "ContentTestThing.wanted: expected an integer at least 0, found -1"});
  // 3e38 still fits in a float, so a check for overflow alone would let it pass. The limit on
  // coordinates is what stops it.
  cases.push_back({"position_beyond_coordinates",
                   R"({"name": "A", "position": [3e38, 0, 0]})",
                   {},
                   {"scenes/bad.json: object \"A\": position: expected [x, y, z] with each from "
                    "-1000000 to 1000000, found [3e+38, 0, 0]"}});
  cases.push_back({"rotation_beyond_coordinates",
                   R"({"name": "A", "rotation": [0, 10000000, 0]})",
                   {},
                   {"scenes/bad.json: object \"A\": rotation: expected [x, y, z] in degrees with "
                    "each from -1000000 to 1000000, found [0, 10000000, 0]"}});
  cases.push_back({"scale_zero_on_one_axis",
                   R"({"name": "A", "scale": [1, 1, 0]})",
                   {},
                   {"scenes/bad.json: object \"A\": scale: expected [x, y, z] or a number, each "
                    "above 0, found [1, 1, 0]"}});
  // The empty key in `overrides` stands for the instance's root. Scale and ratio are both out of
  // range here, and the message is checked for the scale. It names the scene and not the template,
  // because the scene is where the value was written.
  cases.push_back(
      {"override_out_of_range",
       R"({"template": "templates/t.json", "name": "T1",
                       "overrides": {"": {"scale": -2, "components": {"ContentTestThing":
                         {"ratio": -0.5}}}}})",
       {{"templates/t.json", R"({"name": "T", "components": [{"type": "ContentTestThing"}]})"}},
       {"scenes/bad.json: object \"T1\": scale: expected [x, y, z] or a number, each "
        "above 0, found -2"}});
  // Writing a file below `templates/room` creates it as a folder, so the path exists and must be
  // refused for what it is, not as missing.
  cases.push_back({"template_is_a_folder",
                   R"({"template": "templates/room", "name": "Room"})",
                   {{"templates/room/readme.txt", "a folder, not a template"}},
                   {"scenes/bad.json: object \"Room\": template: \"templates/room\" is a folder, "
                    "not a file"}});
  // The error repeats the wrong name and then offers the nearest field. Two pieces are checked so
  // that the text between them can change.
  field_case("unknown_field", R"("cuont": 3)",
             {at + "ContentTestThing.cuont: ContentTestThing has no field \"cuont\"",
              "(did you mean \"count\"?)"});
  field_case("int_from_string", R"("count": "two")",
             {at + "ContentTestThing.count: expected an integer, found \"two\""});
  // A fraction is refused, not rounded or cut to 2.
  field_case("int_from_fraction", R"("count": 2.5)",
             {"ContentTestThing.count: expected an integer, found 2.5"});
  // The largest 32-bit signed integer is 2147483647, so 3000000000 is a whole number that would
  // not survive being stored.
  field_case("int_out_of_range", R"("count": 3000000000)",
             {"ContentTestThing.count: expected an integer that fits 32 bits, found 3000000000"});
  field_case("float_from_string", R"("speed": "fast")",
             {"ContentTestThing.speed: expected a number, found \"fast\""});
  // There is no conversion between kinds: 1 does not stand for true, just as 5 does not become a
  // string in the case after next.
  field_case("bool_from_number", R"("flag": 1)",
             {"ContentTestThing.flag: expected true or false, found 1"});
  field_case("string_from_number", R"("label": 5)",
             {"ContentTestThing.label: expected a string, found 5"});
  field_case("vec3_too_short", R"("offset": [1, 2])",
             {"ContentTestThing.offset: expected [x, y, z], found [1, 2]"});
  field_case("quat_from_string", R"("facing": "north")",
             {"ContentTestThing.facing: expected [x, y, z] in degrees, found \"north\""});
  field_case("enum_unknown_name", R"("mood": "Angri")",
             {"ContentTestThing.mood: expected one of \"Calm\", \"Curious\", \"Angry\", found "
              "\"Angri\" (did you mean \"Angry\"?)"});
  // 4 falls in the gap between Curious (3) and Angry (7), so it is checked against the listed
  // values and not against a range.
  field_case("enum_unknown_number", R"("mood": 4)",
             {"ContentTestThing.mood: expected one of", "found 4"});
  field_case("unknown_material", R"("material": "rat_pink")",
             {at + "ContentTestThing.material: no material named \"rat_pink\""});
  // List elements are counted from 0 in the message, so `counts[1]` is the second one.
  field_case("list_element", R"("counts": [1, "x"])",
             {"ContentTestThing.counts[1]: expected an integer, found \"x\""});
  field_case("enabled_not_bool", R"("enabled": "yes")",
             {"ContentTestThing.enabled: expected true or false, found \"yes\""});
  field_case("dangling_reference", R"("target": "Nobody")",
             {at + "ContentTestThing.target: dangling reference \"Nobody\"",
              "no object named \"Nobody\""});
  // The first entry is good, so the error has to name the second. It also says how far the path
  // got: A was found, its child was not.
  field_case("dangling_path", R"("waypoints": ["A", "A/Nope"])",
             {"ContentTestThing.waypoints[1]: dangling reference \"A/Nope\"",
              "\"A\" has no child named \"Nope\""});
  // The object exists, but a typed reference also needs the component on it. This is a different
  // error from a name that matches nothing.
  field_case("component_reference_lacking", R"("partner": "Witness")",
             {at + "ContentTestThing.partner: object \"Witness\" has no ContentTestTarget "
                   "component"});
  // Witness does carry a ContentTestThing, so object and component pass, and the check reaches the
  // operation. That type declares none.
  field_case("binding_missing_operation",
             R"("on_use": {"object": "Witness", "component": "ContentTestThing",
                 "operation": "explode"})",
             {at + "ContentTestThing.on_use.operation: ContentTestThing has no operation "
                   "\"explode\""});
  // The reverse of the case above: `reset` is a real operation of ContentTestTarget, but Witness
  // has no such component.
  field_case("binding_component_absent",
             R"("on_use": {"object": "Witness", "component": "ContentTestTarget",
                 "operation": "reset"})",
             {"ContentTestThing.on_use.component: object \"Witness\" has no ContentTestTarget "
              "component"});
  // Two objects in one text, separated by a comma, since the text is pasted into the scene's list.
  // T exists so that only the argument is wrong.
  cases.push_back({"binding_wrong_argument",
                   R"({"name": "T", "components": [{"type": "ContentTestTarget"}]},
                      {"name": "A", "components": [{"type": "ContentTestThing", "on_use":
                        {"object": "T", "component": "ContentTestTarget", "operation": "bump",
                         "arg": "three"}}]})",
                   {},
                   {at + "ContentTestThing.on_use.arg: expected an integer, found \"three\""}});
  // The fault is in a child, and the message gives its path from the top-level object down, `A/B`.
  cases.push_back({"unknown_type",
                   R"({"name": "A", "children": [{"name": "B", "components":
                       [{"type": "ContentTestThingy"}]}]})",
                   {},
                   {"scenes/bad.json: object \"A/B\": unknown component type "
                    "\"ContentTestThingy\" (did you mean \"ContentTestThing\"?)"}});
  cases.push_back({"unknown_object_key",
                   R"({"name": "A", "positon": [1, 2, 3]})",
                   {},
                   {at + "unknown key \"positon\" in an object (did you mean \"position\"?)"}});
  cases.push_back({"bad_position",
                   R"({"name": "A", "position": [1, "up", 3]})",
                   {},
                   {at + "position: expected [x, y, z], found [1, \"up\", 3]"}});
  // A child without a name has no path of its own, so it is given by its number below the parent
  // that does have one.
  cases.push_back({"missing_name",
                   R"({"name": "A", "children": [{"tag": "x"}]})",
                   {},
                   {"scenes/bad.json: object \"A\": children[0]: \"name\" is missing"}});
  cases.push_back({"persistent_child",
                   R"({"name": "A", "children": [{"name": "B", "persistent": true}]})",
                   {},
                   {"object \"A/B\": persistent: only a top-level object"}});
  cases.push_back({"malformed_scene_json",
                   "{\"name\": \"A\",}",
                   {},
                   {"scenes/bad.json: line 3, column 16: malformed JSON"}});
  cases.push_back({"malformed_template_json",
                   R"({"template": "templates/t.json", "name": "T1"})",
                   {{"templates/t.json", "{\n  \"name\": \"T\"\n  \"tag\": \"x\"\n}\n"}},
                   {"templates/t.json: line 3, column 7: malformed JSON",
                    "(in instance \"T1\" of scenes/bad.json)"}});
  // Two paths in one message: `T/Inner` is the place inside the template's file, `Holder/T1` the
  // instance in the scene through which it was reached.
  cases.push_back({"fault_inside_template",
                   R"({"name": "Holder", "children": [{"template": "templates/t.json",
                       "name": "T1"}]})",
                   {{"templates/t.json",
                     R"({"name": "T", "children": [{"name": "Inner", "components":
                         [{"type": "ContentTestThing", "count": true}]}]})"}},
                   {"templates/t.json: object \"T/Inner\": ContentTestThing.count: expected an "
                    "integer, found true (in instance \"Holder/T1\" of scenes/bad.json)"}});
  // Witness is there in the scene, but a template's references look only among the template's own
  // objects. Otherwise a template would work in one scene and fail in another.
  cases.push_back({"template_reference_outside_its_file",
                   R"({"template": "templates/t.json"})",
                   {{"templates/t.json",
                     R"({"name": "T", "components": [{"type": "ContentTestThing",
                         "target": "Witness"}]})"}},
                   {"templates/t.json: object \"T\": ContentTestThing.target: dangling "
                    "reference \"Witness\""}});
  // The chain in brackets lists the files from the first one in the circle back to itself, so the
  // author can see where to cut it. Without this check, loading would go round for ever.
  cases.push_back({"template_includes_itself",
                   R"({"template": "templates/loop.json"})",
                   {{"templates/loop.json",
                     R"({"name": "Loop", "children": [{"template": "templates/loop.json"}]})"}},
                   {"templates/loop.json: object \"Loop\": children[0]: template "
                    "\"templates/loop.json\" includes itself (templates/loop.json -> "
                    "templates/loop.json)"}});
  // The second file spells the path with `./` in front. Paths have to be brought to one form
  // before they are compared, or the circle would not be recognized at that point. The message
  // quotes the path as written, and the chain uses the plain form.
  cases.push_back(
      {"templates_include_each_other",
       R"({"template": "templates/a.json"})",
       {{"templates/a.json", R"({"name": "A", "children": [{"template": "templates/b.json"}]})"},
        {"templates/b.json",
         R"({"name": "B", "children": [{"template": "./templates/a.json",
                         "name": "Again"}]})"}},
       {"templates/b.json: object \"B/Again\": template \"./templates/a.json\" "
        "includes itself (templates/a.json -> templates/b.json -> templates/a.json)"}});
  cases.push_back({"template_outside_folder",
                   R"({"template": "../x.json", "name": "X"})",
                   {},
                   {"scenes/bad.json: object \"X\": template: path \"../x.json\" leaves the "
                    "content folder"}});
  // The file exists and lies inside the folder, yet an absolute path is refused for its form. The
  // instance gives no name, so the message falls back on its number, 1 because Witness is 0. The
  // folder's real path is left out of the pieces since it depends on the machine.
  cases.push_back({"template_absolute_path",
                   R"({"template": "{ROOT}/templates/t.json"})",
                   {{"templates/t.json", R"({"name": "T"})"}},
                   {"scenes/bad.json: objects[1]: template: path", "must be relative"}});
  cases.push_back({"missing_template",
                   R"({"template": "templates/nope.json"})",
                   {},
                   {"template \"templates/nope.json\" not found"}});
  // Paths in `overrides` start below the instance's root, so `Head` would have to be a child of
  // T1.
  cases.push_back({"override_path_missing",
                   R"({"template": "templates/t.json", "name": "T1",
                       "overrides": {"Head": {"active": false}}})",
                   {{"templates/t.json", R"({"name": "T", "children": [{"name": "Body"}]})"}},
                   {"object \"T1\": overrides: no object \"Head\" in the instance of "
                    "templates/t.json"}});
  // An override changes components that the template already has. It does not add one, so a name
  // that matches none is an error.
  cases.push_back({"override_missing_component",
                   R"({"template": "templates/t.json", "name": "T1",
                       "overrides": {"Body": {"components": {"ContentTestThing": {"count": 1}}}}})",
                   {{"templates/t.json", R"({"name": "T", "children": [{"name": "Body"}]})"}},
                   {"object \"T1/Body\": override: the object has no ContentTestThing "
                    "component"}});
  return cases;
}

// gtest builds this list before any test body runs, so bad_scenes() must make do with plain text
// and not rely on types being registered.
INSTANTIATE_TEST_SUITE_P(Content, BadSceneTest, ::testing::ValuesIn(bad_scenes()),
                         test_support::NameField());

struct BadFolder {
  std::string name;
  // Unlike a bad scene, a case here brings its own build.json. Only `scenes/a.json` is provided
  // for it.
  std::map<std::string, std::string> files;
  std::vector<std::string> message;
};

void PrintTo(const BadFolder& c, std::ostream* os) {
  *os << c.name;
}

class BadFolderTest : public ::testing::TestWithParam<BadFolder> {};

TEST_P(BadFolderTest, FailsAndDeclaresNothing) {
  const BadFolder& c = GetParam();
  ScratchFolder folder("folder_" + c.name);
  // Written first, so that build lists have a real scene file to point at and a case fails for its
  // own fault alone.
  folder.write("scenes/a.json", R"({"objects": []})");
  for (const auto& [path, text] : c.files) folder.write(path, text);
  World world;
  std::string error;
  EXPECT_FALSE(engine::content::load_content_folder(world, folder.root(), error));
  for (const std::string& piece : c.message) {
    EXPECT_NE(error.find(piece), std::string::npos) << "missing <" << piece << "> in: " << error;
  }
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  // Several cases contain a good material `grey` next to the fault or in another file. Neither it
  // nor the ready-made `box` may be left, which shows that nothing is declared until the whole
  // folder has passed.
  EXPECT_TRUE(world.scene_list().empty());
  EXPECT_EQ(world.assets().material("grey"), nullptr);
  EXPECT_EQ(world.assets().mesh("box"), nullptr);
}

// For cases whose fault lies elsewhere. It names `scenes/a.json`, so each test that uses it has to
// write that file as well.
const std::string kGoodBuild =
    R"({"scenes": [{"index": 0, "name": "a", "path": "scenes/a.json"}]})";

// Each case holds one fault. In malformed_materials the list is still open when the brace at
// column 25 closes. A mesh of three vertices numbers them 0 to 2, so index 3 is one too many. The
// two slot cases break different halves of one rule: [3, 3] has whole triangles but adds up to 6
// and not 3, while [1, 2] adds up to 3 but splits a triangle.
INSTANTIATE_TEST_SUITE_P(
    Content, BadFolderTest,
    ::testing::Values(
        BadFolder{"missing_build",
                  {{"materials.json", R"({"grey": {}})"}},
                  {"build.json: not found in the content folder"}},
        BadFolder{"duplicate_build_index",
                  {{"build.json", R"({"scenes": [
                      {"index": 0, "name": "menu", "path": "scenes/a.json"},
                      {"index": 0, "name": "level1", "path": "scenes/a.json"}]})"}},
                  {"build.json: scenes[1]: index 0 is already used by \"menu\""}},
        BadFolder{"duplicate_scene_name",
                  {{"build.json", R"({"scenes": [{"name": "a", "path": "scenes/a.json"},
                                                  {"name": "a", "path": "scenes/a.json"}]})"}},
                  {"build.json: scenes[1]: the name \"a\" is used twice"}},
        BadFolder{"scene_file_missing",
                  {{"build.json", R"({"scenes": [{"name": "a", "path": "scenes/b.json"}]})"}},
                  {"build.json: scenes[0]: path: \"scenes/b.json\" not found"}},
        BadFolder{"malformed_materials",
                  {{"build.json", kGoodBuild}, {"materials.json", "{\"grey\": {\"color\": [1, 1}"}},
                  {"materials.json: line 1, column 25: malformed JSON"}},
        BadFolder{"sound_file_outside",
                  {{"build.json", kGoodBuild},
                   {"materials.json", R"({"grey": {}})"},
                   {"sounds.json", R"({"click": {"file": "../click.wav"}})"}},
                  {"sounds.json: sound \"click\": file: path \"../click.wav\" leaves the content "
                   "folder"}},
        BadFolder{"sound_recipe_unknown",
                  {{"build.json", kGoodBuild},
                   {"sounds.json", R"({"hum": {"recipe": "square 440 0.2"}})"}},
                  {"sounds.json: sound \"hum\": recipe \"square 440 0.2\": unknown kind "
                   "\"square\"; expected tone, sweep or noise"}},
        BadFolder{"sound_file_not_wav",
                  {{"build.json", kGoodBuild},
                   {"click.wav", "not a sound at all"},
                   {"sounds.json", R"({"click": {"file": "click.wav"}})"}},
                  {"sounds.json: sound \"click\": file: \"click.wav\" is not a WAV file"}},
        BadFolder{"clip_wrap_unknown",
                  {{"build.json", kGoodBuild}, {"clips.json", R"({"Walk": {"wrap": "pingpong"}})"}},
                  {"clips.json: clip \"Walk\": wrap: expected \"once\" or \"loop\", found "
                   "\"pingpong\""}},
        BadFolder{
            "colour_out_of_range",
            {{"build.json", kGoodBuild}, {"materials.json", R"({"grey": {"color": [0.5, 0.5, 0.5]},
                                          "hot": {"color": [2, -1, 1e30]}})"}},
            {"materials.json: material \"hot\": color: expected [r, g, b] or [r, g, b, a] "
             "with each from 0 to 1, found [2, -1, 1e+30]"}},
        BadFolder{"alpha_out_of_range",
                  {{"build.json", kGoodBuild},
                   {"materials.json", R"({"ghost": {"color": [1, 1, 1, 1.01]}})"}},
                  {"materials.json: material \"ghost\": color: expected [r, g, b] or [r, g, b, a] "
                   "with each from 0 to 1, found [1, 1, 1, 1.01]"}},
        BadFolder{"vertex_beyond_coordinates",
                  {{"build.json", kGoodBuild},
                   {"meshes.json", R"({"tri": {"vertices": [[0,0,0],[1,0,0],[0,1000000000,0]],
                                               "indices": [0, 1, 2]}})"}},
                  {"meshes.json: mesh \"tri\": vertices[2]: expected [x, y, z] with each from "
                   "-1000000 to 1000000, found [0, 1000000000, 0]"}},
        BadFolder{"scene_is_a_folder",
                  {{"build.json", R"({"scenes": [{"name": "a", "path": "scenes"}]})"}},
                  {"build.json: scenes[0]: path: \"scenes\" is a folder, not a file"}},
        BadFolder{"mesh_index_out_of_range",
                  {{"build.json", kGoodBuild},
                   {"meshes.json", R"({"tri": {"vertices": [[0,0,0],[1,0,0],[0,1,0]],
                                               "indices": [0, 1, 3]}})"}},
                  {"meshes.json: mesh \"tri\": indices[2]: expected a vertex number from 0 to 2, "
                   "found 3"}},
        BadFolder{
            "mesh_slots_do_not_add_up",
            {{"build.json", kGoodBuild},
             {"meshes.json", R"({"tri": {"vertices": [[0,0,0],[1,0,0],[0,1,0]],
                                               "indices": [0, 1, 2], "slots": [3, 3]}})"}},
            {"meshes.json: mesh \"tri\": slots: expected index counts, one for each "
             "material slot, each a multiple of 3, that add up to the 3 indices, found [3, 3]"}},
        BadFolder{"mesh_slot_not_whole_triangles",
                  {{"build.json", kGoodBuild},
                   {"meshes.json", R"({"tri": {"vertices": [[0,0,0],[1,0,0],[0,1,0]],
                                               "indices": [0, 1, 2], "slots": [1, 2]}})"}},
                  {"meshes.json: mesh \"tri\": slots: expected index counts"}}),
    test_support::NameField());

TEST(ContentFields, AnOptionalFieldMayBeLeftUnsetWithNull) {
  register_test_types();
  ScratchFolder folder("optional");
  folder.write("build.json", kGoodBuild);
  folder.write("scenes/a.json", R"({"objects": [
    {"name": "Unset", "components": [{"type": "ContentTestThing", "wanted": null}]},
    {"name": "Set", "components": [{"type": "ContentTestThing", "wanted": 0}]},
    {"name": "Default", "components": [{"type": "ContentTestThing"}]}]})");
  World world;
  std::string error;
  ASSERT_TRUE(engine::content::load_content_folder(world, folder.root(), error)) << error;
  ASSERT_TRUE(engine::content::load_scene_file(world, "scenes/a.json", error)) << error;
  // An unset optional does not compare equal to 0, so this check and the next cannot both pass if
  // null were stored as 0.
  EXPECT_EQ(component_on<ContentTestThing>(world.find_object("Unset")).wanted, std::nullopt);
  EXPECT_EQ(component_on<ContentTestThing>(world.find_object("Set")).wanted, 0);
  EXPECT_EQ(component_on<ContentTestThing>(world.find_object("Default")).wanted, 2);
  // A field that is not optional still refuses null.
  folder.write("scenes/a.json", R"({"objects": [
    {"name": "A", "components": [{"type": "ContentTestThing", "ratio": null}]}]})");
  // The same path in the same world, with new text: the scene file is read again from disk, so the
  // change is seen.
  EXPECT_FALSE(engine::content::load_scene_file(world, "scenes/a.json", error));
  EXPECT_NE(error.find("ContentTestThing.ratio: expected a number, found null"), std::string::npos)
      << error;
}

// The up-front check: every fault of every file, each once, and no component code runs.
TEST(ContentCheck, FindsEveryFaultOfEveryFileAndRunsNothing) {
  register_test_types();
  g_loads.clear();
  ContentTestThing::debug_draw = false;
  ScratchFolder folder("check");
  // The first scene file is listed again under another name, to show that files and not list
  // entries are checked and counted.
  folder.write("build.json", R"({"scenes": [
    {"index": 0, "name": "a", "path": "scenes/a.json"},
    {"index": 1, "name": "b", "path": "scenes/b.json"},
    {"name": "again", "path": "scenes/a.json"}]})");
  // `hot` is faulty and `grey` is good. The scene below uses both, so a repeated complaint about
  // `hot` would show up as an extra error.
  folder.write("materials.json", R"({"hot": {"color": [2, 0, 0]}, "grey": {}})");
  // Two faults in one object, one in an override; the broken material is not reported again
  // where a scene names it.
  folder.write("scenes/a.json", R"({"objects": [
    {"name": "A", "scale": 0, "components": [{"type": "ContentTestThing", "debug_draw": true,
      "ratio": 7, "palette": ["hot", "grey"]}]},
    {"template": "templates/t.json", "name": "T1"},
    {"template": "templates/t.json", "name": "T2",
     "overrides": {"Nope": {"active": false}}}]})");
  // A fault inside a template placed twice is one fault.
  folder.write("templates/t.json",
               R"({"name": "T", "components": [{"type": "ContentTestThing", "count": "x"}]})");
  // A template named by a field is checked on its own, as code would make it.
  folder.write("scenes/b.json", R"({"objects": [
    {"name": "Spawner", "components": [{"type": "ContentTestThing",
      "spawn": "templates/spawned.json"}]}]})");
  folder.write("templates/spawned.json",
               R"({"name": "S", "children": [{"name": "Leaf", "positon": [0, 0, 0]}]})");

  // Takes a registry and a folder but no world. The types' descriptions are enough to check every
  // value without the test giving it a place to put objects.
  const engine::content::CheckReport report =
      engine::content::check_content(engine::Registry::global(), folder.root());
  // The comparison is exact, so order and number matter as well as wording: assets first, then
  // each scene in turn, with a template's faults at the place where it is first used. T2 uses the
  // same broken template as T1 but adds only its own override fault.
  const std::vector<std::string> expected = {
      "materials.json: material \"hot\": color: expected [r, g, b] or [r, g, b, a] with each "
      "from 0 to 1, found [2, 0, 0]",
      "scenes/a.json: object \"A\": scale: expected [x, y, z] or a number, each above 0, found 0",
      "scenes/a.json: object \"A\": ContentTestThing.ratio: expected a number from 0 to 1, found "
      "7",
      "templates/t.json: object \"T\": ContentTestThing.count: expected an integer, found \"x\" "
      "(in instance \"T1\" of scenes/a.json)",
      "scenes/a.json: object \"T2\": overrides: no object \"Nope\" in the instance of "
      "templates/t.json (paths start below its root; \"\" is the root)",
      "templates/spawned.json: object \"S/Leaf\": unknown key \"positon\" in an object (did you "
      "mean \"position\"?)",
  };
  EXPECT_EQ(report.errors, expected);
  EXPECT_EQ(report.scenes, 2);     // scenes/a.json once, though listed twice
  EXPECT_EQ(report.templates, 2);  // t.json and spawned.json
  // A's block asks for `debug_draw` to be true, so these two checks show that the check neither
  // ran OnLoad nor stored a static field.
  EXPECT_TRUE(g_loads.empty());
  EXPECT_FALSE(ContentTestThing::debug_draw);
}

}  // namespace

namespace {

// A mono 16-bit PCM WAV of `frames` silent samples at `rate`.
std::string silent_wav(uint32_t rate, uint32_t frames) {
  // WAV numbers are stored lowest byte first, so the two helpers write them byte by byte and the
  // result does not depend on the machine's byte order.
  std::string out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
  };
  // One channel of 16-bit samples takes 2 bytes a frame. The header in front of the data is 44
  // bytes long.
  const uint32_t data = frames * 2;
  out += "RIFF";
  // This size leaves out the first 8 bytes of the file, hence 44 - 8 = 36 plus the data.
  u32(36 + data);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  // Bytes per second, which has to agree with the rate, the single channel and the 2 bytes a
  // sample given around it.
  u32(rate * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(data);
  out.append(data, '\0');
  return out;
}

TEST(ContentSounds, LengthsComeFromTheClipUnlessContentGivesOne) {
  ScratchFolder folder("sound_lengths");
  folder.write("build.json", kGoodBuild);
  folder.write("scenes/a.json", R"({"objects": []})");
  // 11025 frames at 22050 a second last 0.5 s, the length expected for `click`.
  folder.write("click.wav", silent_wav(22050, 11025));
  // The header announces 44100 bytes of data, but only 956 remain after its 44. No sound names
  // this file yet, so the first load does not mind it.
  folder.write("cut.wav", silent_wav(22050, 22050).substr(0, 1000));
  // `short` uses the same half-second file, and its written length of 0.1 wins over the measured
  // one. `beep` has no file, and its length is the last number of its recipe.
  folder.write("sounds.json", R"({"click": {"file": "click.wav"},
                                  "short": {"file": "click.wav", "length": 0.1},
                                  "beep": {"recipe": "sweep 200 400 0.75"}})");
  World world;
  std::string error;
  ASSERT_TRUE(engine::content::load_content_folder(world, folder.root(), error)) << error;
  EXPECT_FLOAT_EQ(world.assets().sound("click")->length, 0.5f);
  EXPECT_FLOAT_EQ(world.assets().sound("short")->length, 0.1f);
  EXPECT_FLOAT_EQ(world.assets().sound("beep")->length, 0.75f);

  // A clip cut short by a failed copy is refused by name, not played as a shorter sound.
  folder.write("sounds.json", R"({"cut": {"file": "cut.wav"}})");
  // A second world, because the first already holds the sounds of the earlier load.
  World again;
  EXPECT_FALSE(engine::content::load_content_folder(again, folder.root(), error));
  EXPECT_NE(error.find("sound \"cut\": file: \"cut.wav\" is truncated"), std::string::npos)
      << error;
}

}  // namespace

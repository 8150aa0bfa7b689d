/*
 * Stages one level in memory for a test to step by hand. LevelTest's constructor writes a small
 * content folder, loads its build list into a world and gives that world a store in a second
 * temporary folder. A test then loads a scene, has the rat built first and the level second so
 * that the controller can be pointed at the rat, and advances time frame by frame. The builders
 * hand back structs of pointers into the world, through which the test changes state, works the
 * buttons and reads the outcome.
 */
#pragma once

// A world as a level scene has it, built in code: the scene list of a real build (the menu at
// build index 0, levels 1 to 12, each an empty scene file), saved progress in a store of the
// test's own, and the objects of a level made by hand so each test sees exactly what it sets up.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/ads/advertising.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/mapicons/map_icon.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_components.h"
#include "engine/register_engine_components.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/level/camera_trns_game_start.h"
#include "game/level/camera_trns_task_view.h"
#include "game/level/gameplay.h"
#include "game/player/character_animation.h"
#include "game/player/player_interact.h"
#include "game/register_game_components.h"

namespace game::test {

// A fresh folder under the system's temporary folder, removed when the holder goes.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six trailing X's in place, so the pattern has to be a writable string
    // that ends in exactly those characters; path_ is copied only after that call has put the real
    // name there.
    std::string pattern = (std::filesystem::temp_directory_path() / "ratgame_game_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // The overload with an error code reports a failed removal through ec instead of throwing,
    // which matters because an exception leaving a destructor ends the program.
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would name the same folder, and the first of the two holders to go would delete it
  // under the other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The content folder: a build list of the menu and the twelve levels. The menu is empty; each
// level holds only the goal of the shipped level (its objects with a LevelGoal), so that the
// controller plays each level by the goal its real scene gives it.
inline void write_level_content(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  fs::create_directories(root / "scenes");
  // The unnamed stream closes at the end of this statement, so the file is complete on disk at
  // once. The build list below has a named stream and is complete only when the function returns.
  std::ofstream(root / "scenes" / "empty.json") << R"({"objects": []})";
  std::ofstream build(root / "build.json");
  // The menu entry has no comma before it and each level adds its own in front, so the list stays
  // valid JSON without a special case for the last entry.
  build << R"({"scenes": [{"index": 0, "name": "menu", "path": "scenes/empty.json"})";
  for (int i = 1; i <= 12; ++i) {
    const std::string file = "scenes/level" + std::to_string(i) + ".json";
    std::ifstream shipped(fs::path(RATGAME_SOURCE_DIR) / "content" / file);
    // With exceptions turned off, a missing or malformed file gives a discarded value that is not
    // an object. The search below is then skipped, goals stays empty and the test fails with the
    // name of the file instead of an exception.
    const nlohmann::json scene = nlohmann::json::parse(shipped, nullptr, false);
    nlohmann::json goals = nlohmann::json::array();
    if (scene.is_object() && scene.contains("objects")) {
      for (const nlohmann::json& o : scene["objects"]) {
        for (const nlohmann::json& c : o.value("components", nlohmann::json::array())) {
          // The whole object is kept, not just the component. Only the scene's top-level objects
          // are searched, so a goal that comes from inside a template would not be found here.
          if (c.value("type", "") == "LevelGoal") goals.push_back(o);
        }
      }
    }
    if (goals.empty()) ADD_FAILURE() << file << " has no LevelGoal";
    std::ofstream(root / file) << nlohmann::json{{"objects", goals}}.dump();
    // For i = 3 this appends , {"index": 3, "name": "level3", "path": "scenes/level3.json"} to the
    // list.
    build << R"(, {"index": )" << i << R"(, "name": "level)" << i << R"(", "path": ")" << file
          << R"("})";
  }
  build << "]}";
}

inline engine::Binding call(engine::Object& target, const char* component, const char* operation) {
  engine::Binding b;
  // The operation is named by text, so a misspelt component or operation still compiles.
  b.target = &target;
  b.component = component;
  b.operation = operation;
  return b;
}

// The objects of a level that the level controller and the camera rigs are given.
struct LevelObjects {
  // All pointers here are borrowed: the struct frees nothing, and they are of use only while the
  // world keeps the objects. They are null until build_level fills them.
  gameplay* controller = nullptr;
  std::vector<engine::Object*> pages;
  engine::Object* touchpad = nullptr;
  engine::Object* map = nullptr;
  engine::Object* first_task = nullptr;
  engine::Object* task_screen = nullptr;
  engine::Object* closed_buttons = nullptr;
  engine::Object* main_cam = nullptr;
  engine::Object* start_cam = nullptr;
  engine::Object* task_cam = nullptr;
  Camera_trns_game_start* intro_rig = nullptr;
  Camera_trns_task_view* task_rig = nullptr;
  std::vector<engine::Object*> intro_views;
  std::vector<engine::Object*> task_views;
  engine::Text* time_text = nullptr;
  engine::Text* burgers_text = nullptr;
  engine::Text* cup_text = nullptr;
  engine::Renderer* skin = nullptr;
};

// The rat: its interactions, its animation and the interface controls they switch.
struct RatObjects {
  // Borrowed pointers, filled by build_rat, under the same terms as those of LevelObjects.
  engine::Object* rat = nullptr;
  player_interact* interact = nullptr;
  CharacterAnimation* animation = nullptr;
  engine::Animation* clips = nullptr;
  engine::CharacterController* controller = nullptr;
  engine::Image* health = nullptr;
  engine::Image* drink = nullptr;
  engine::Object* pick_burger = nullptr;
  engine::Object* pick_apple = nullptr;
  engine::Object* eat_burger = nullptr;
  engine::Object* eat_apple = nullptr;
  engine::Object* mouth_burger = nullptr;
  engine::Object* mouth_apple = nullptr;
  engine::Object* safe_alert = nullptr;
  engine::Object* drink_button = nullptr;
  engine::Object* drinkbox = nullptr;
  engine::Object* hit_indicator = nullptr;
  engine::AudioSource* hit_sound = nullptr;
  engine::AudioSource* plate_sound = nullptr;
  engine::AudioSource* glass_sound = nullptr;
  engine::AudioSource* water_sound = nullptr;
};

// Base for tests that need a running level. The usual order is start_scene, build_rat, build_level
// and then frame: the references are plain fields set after the components are added, so no frame
// may run before the builders are done.
class LevelTest : public ::testing::Test {
 protected:
  static constexpr double kStep = engine::Time::kPhysicsStep;  // one physics step a frame

  LevelTest() {
    // The world member was constructed on this registry while it was still empty, so the component
    // types are registered here before any content is loaded.
    engine::register_engine_components(registry);
    engine::register_physics_components(registry);
    register_game_components(registry);
    // The log is shared by the whole process: echo is silenced for this test, and lines left by an
    // earlier test are dropped so that they are not taken for this one's.
    engine::Log::set_echo(false);
    engine::Log::clear();
    write_level_content(content.path());
    std::string error;
    if (!engine::content::load_content_folder(world, content.path(), error)) {
      // A fatal ASSERT cannot be used in a constructor, so a failed load is recorded and
      // construction goes on.
      ADD_FAILURE() << error;
    }
    // The store's file lies in a temporary folder of its own, so each test starts without saved
    // progress.
    store = std::make_unique<engine::KeyValueStore>(engine::store_file_in(data.path()));
    world.set_store(store.get());
  }
  ~LevelTest() override { engine::Log::set_echo(true); }

  void start_scene(int build_index) {
    // Index 0 gives an empty scene, 1 to 12 a scene with just that level's goal. A failed ASSERT
    // returns from this helper only; the calling test runs on.
    const engine::SceneEntry* entry = world.find_scene(build_index);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(world.load_scene_now(*entry));
  }

  // The argument is real time. When the time scale is 0, frames still pass but game time stands
  // still.
  void frame(double real = kStep) { world.step_frame(real); }
  void frames(int n, double real = kStep) {
    for (int i = 0; i < n; ++i) world.step_frame(real);
  }
  // Frames of one physics step each until `seconds` of real time have passed.
  void run_for(double seconds) { frames(static_cast<int>(seconds / kStep + 0.5)); }

  engine::Object& object(const std::string& name, engine::Object* parent = nullptr) {
    return world.create_object(name, parent);
  }
  engine::Object& camera(const std::string& name) {
    engine::Object& o = object(name);
    o.add_component<engine::Camera>();
    return o;
  }

  // Every reference the level controller takes, in a fresh scene; the rat is made first when
  // asked for, so that the controller can point at it.
  LevelObjects build_level(engine::Object* rat = nullptr) {
    LevelObjects l;
    engine::Object& root = object("Level");
    // Six pages, matching the values 0 to 5 that gameplay.number takes in the level tests. They go
    // into game_items below in the same order, so a page keeps its index.
    for (int i = 0; i < 6; ++i) l.pages.push_back(&object("Page" + std::to_string(i)));
    l.touchpad = &object("Touchpad");
    l.map = &object("Map");
    l.first_task = &object("FirstTask");
    l.task_screen = &object("TaskScreen");
    l.task_screen->set_active(false);
    l.closed_buttons = &object("ClosedButtons");
    l.main_cam = &camera("MainCam");
    l.main_cam->set_position({0, 2, -4});
    for (int i = 0; i < 2; ++i) {
      engine::Object& v = object("IntroView" + std::to_string(i));
      // The two views stand at x = 10 and 20 and face 90 and 180 degrees, so a camera's pose tells
      // which one it has reached.
      v.set_position({10.0f * (i + 1), 5, 0});
      v.set_euler_angles({20, 90.0f * (i + 1), 0});
      l.intro_views.push_back(&v);
    }
    for (int i = 0; i < 4; ++i) {
      engine::Object& v = object("TaskView" + std::to_string(i));
      // The four views stand at x = -5, -10, -15 and -20, turned 0, 30, 60 and 90 degrees; no two
      // share a pose.
      v.set_position({-5.0f * (i + 1), 8, 3});
      v.set_euler_angles({45, 30.0f * i, 0});
      l.task_views.push_back(&v);
    }
    l.start_cam = &camera("StartCam");
    // The rig sits on the camera object itself, and its views are added in the order of
    // intro_views, so indexes agree between the two.
    l.intro_rig = l.start_cam->add_component<Camera_trns_game_start>();
    l.intro_rig->transition_speed = 2.0f;
    for (auto* v : l.intro_views) l.intro_rig->views.push_back(v);
    l.task_cam = &camera("TaskCam");
    l.task_rig = l.task_cam->add_component<Camera_trns_task_view>();
    l.task_rig->transition_speed = 2.0f;
    for (auto* v : l.task_views) l.task_rig->views.push_back(v);

    auto text = [&](const char* name) { return object(name).add_component<engine::Text>(); };
    engine::Object& skin = object("Skin");
    l.skin = skin.add_component<engine::Renderer>();
    engine::Material scene_skin;
    scene_skin.name = "scene_skin";
    // The pointer kept is to the material add_material returns, not to the local one, which is
    // gone when this function ends. Its name differs from skin0 to skin5 below, so a test can tell
    // whether the skin was changed.
    l.skin->materials.push_back(&world.assets().add_material(scene_skin));

    l.controller = root.add_component<gameplay>();
    gameplay& g = *l.controller;
    g.touchpad = l.touchpad;
    // The controller takes the object, while l.skin is the renderer on it, where a test can look
    // at the materials.
    g.Skin = &skin;
    g.first_task = l.first_task;
    for (auto* p : l.pages) g.game_items.push_back(p);
    for (int i = 0; i < 6; ++i) {
      engine::Material m;
      m.name = "skin" + std::to_string(i);
      g.players.push_back(&world.assets().add_material(m));
    }
    // Null when the caller passed no rat.
    g.player = rat;
    g.closed_buttons = l.closed_buttons;
    l.burgers_text = text("BurgersText");
    g.burgers = l.burgers_text;
    g.shirts = text("ShirtsText");
    g.apple = text("AppleText");
    l.cup_text = text("CupText");
    g.cup = l.cup_text;
    g.spider = text("SpiderText");
    l.time_text = text("TimeText");
    g.time = l.time_text;
    g.task_screen = l.task_screen;
    g.main_cam = l.main_cam;
    g.start_cam = l.start_cam;
    g.task_cam = l.task_cam;
    g.map = l.map;
    return l;
  }

  engine::Object& control(const std::string& name, engine::Object& rat, const char* on_click,
                          const char* on_press = nullptr, const char* on_release = nullptr) {
    engine::Object& o = object(name);
    auto* b = o.add_component<engine::Button>();
    // A null operation leaves that event of the button without a binding. The operations are
    // looked for on the rat's player_interact, not on the button's own object.
    if (on_click) b->on_click.push_back(call(rat, "player_interact", on_click));
    if (on_press) b->on_press.push_back(call(rat, "player_interact", on_press));
    if (on_release) b->on_release.push_back(call(rat, "player_interact", on_release));
    return o;
  }

  // The rat, standing at the origin, with its clips, interface controls and sounds.
  RatObjects build_rat() {
    RatObjects r;
    r.rat = &object("Rat");
    r.rat->set_tag("Player");
    // The same point as item()'s default position, so an item made without a position surrounds
    // the rat.
    r.rat->set_position({0, 1, 0});
    r.controller = r.rat->add_component<engine::CharacterController>();
    r.controller->height = 1.0f;
    r.controller->radius = 0.3f;
    r.clips = r.rat->add_component<engine::Animation>();
    for (const char* name : {"Walk", "Idle", "Run", "Eat", "Dead"}) {
      engine::AnimationClip clip;
      clip.name = name;
      // The names are turned into std::string because == on two C strings would compare addresses.
      // Walk and Idle loop; Run, Eat and Dead play once, Dead for 2 seconds and the others for 1.
      clip.length = std::string(name) == "Dead" ? 2.0f : 1.0f;
      clip.wrap = std::string(name) == "Walk" || std::string(name) == "Idle"
                      ? engine::WrapMode::Loop
                      : engine::WrapMode::Once;
      r.clips->clips.push_back(&world.assets().add_clip(clip));
    }
    r.mouth_burger = &object("MouthBurger", r.rat);
    r.mouth_burger->set_local_scale(engine::Vec3(0.5f));
    r.mouth_apple = &object("MouthApple", r.rat);
    r.mouth_apple->set_local_scale(engine::Vec3(0.4f));

    r.interact = r.rat->add_component<player_interact>();
    player_interact& p = *r.interact;
    // Picking and drinking are bound to press and release, so a test must hold and let go with
    // press() and release(); the two eat controls answer to click().
    r.pick_burger = &control("PickBurger", *r.rat, nullptr, "picked", "picked_off");
    r.pick_apple = &control("PickApple", *r.rat, nullptr, "picked_apple", "picked_apple_off");
    r.eat_burger = &control("EatBurger", *r.rat, "eat");
    r.eat_apple = &control("EatApple", *r.rat, "eat_apple");
    r.drink_button = &control("DrinkButton", *r.rat, nullptr, "drink_water", "drink_water_off");
    p.Pick_burger = r.pick_burger;
    p.Pick_apple = r.pick_apple;
    p.Eat_burger = r.eat_burger;
    p.Eat_apple = r.eat_apple;
    p.mouth_burger = r.mouth_burger;
    p.mouth_apple = r.mouth_apple;
    r.health = object("HealthBar").add_component<engine::Image>();
    p.health_bar = r.health;
    auto sound = [&](const char* name) {
      return object(name).add_component<engine::AudioSource>();
    };
    r.hit_sound = sound("HitSound");
    r.plate_sound = sound("PlateSound");
    r.glass_sound = sound("GlassSound");
    r.water_sound = sound("WaterSound");
    p.hit_sound = r.hit_sound;
    p.plate_sound = r.plate_sound;
    p.glass_sound = r.glass_sound;
    p.water_drink = r.water_sound;
    r.safe_alert = &object("SafeAlert");
    p.safe_alert = r.safe_alert;
    // These objects are not kept in RatObjects; a test reaches them through the fields of
    // r.interact.
    p.tear_shirt = &object("TearShirt");
    p.open_door = &object("OpenDoor");
    p.close_door = &object("CloseDoor");
    r.hit_indicator = &object("Hit1");
    // Starts hidden, so that finding it active later shows that something switched it on.
    r.hit_indicator->set_active(false);
    p.hitp1 = r.hit_indicator;
    p.player_attack = &object("Attack");
    p.drink_but = r.drink_button;
    r.drink = object("DrinkBar").add_component<engine::Image>();
    p.drink_bar = r.drink;
    r.drinkbox = &object("DrinkBox");
    p.drinkbox = r.drinkbox;

    r.animation = r.rat->add_component<CharacterAnimation>();
    // Looked up by name, so this has to come after the loop above that adds the clips, and the
    // names must match those given there.
    r.animation->run = world.assets().clip("Run");
    r.animation->eat = world.assets().clip("Eat");
    r.animation->dead = world.assets().clip("Dead");
    return r;
  }

  // A trigger volume with a tag, where the rat stands unless told otherwise; items carry a map
  // icon as the scene rules ask.
  engine::Object& item(const std::string& name, const char* tag,
                       engine::Vec3 position = {0, 1, 0}) {
    engine::Object& o = object(name);
    o.set_tag(tag);
    o.set_position(position);
    auto* volume = o.add_component<engine::SphereCollider>();
    // By the radii alone, 1.0 here and 0.3 for the rat, an item more than 1.3 to the side is out
    // of reach: {5, 1, 0} is clear of a rat that has not moved.
    volume->is_trigger = true;
    volume->radius = 1.0f;
    o.add_component<engine::MapIcon>();
    return o;
  }

  uint64_t interstitials() {
    // A running count, so a test should compare the values before and after the step it is
    // checking.
    return engine::Advertising::of(world).request_count(engine::AdKind::Interstitial);
  }

  static bool click(engine::Object& control) {
    // The object must carry a Button, as those made by control() do: the pointer is used without a
    // check. The same holds for press and release.
    return control.get_component<engine::Button>()->click();
  }
  static bool press(engine::Object& control) {
    return control.get_component<engine::Button>()->press();
  }
  static bool release(engine::Object& control) {
    return control.get_component<engine::Button>()->release();
  }

  // The order of these members matters, as they are destroyed in reverse: the world goes first,
  // while the store and registry it was given still exist, then the store, and the two folders
  // last.
  TempDir content;
  TempDir data;
  engine::Registry registry;
  std::unique_ptr<engine::KeyValueStore> store;
  engine::World world{registry};
};

}  // namespace game::test

#pragma once

// The menu scene built in code on the level fixture's world (build index 0 is an empty scene
// there): the pages, the level buttons, the sound and music sources with their controls, the
// rat on show, the shop's row and viewpoints, and the menu camera with the shop's rig.

#include <string>
#include <vector>

#include "engine/touch/touch_controls.h"
#include "engine/ui/rect.h"
#include "game/frontend/camera_trns.h"
#include "game/frontend/device_tuning.h"
#include "game/frontend/menu.h"
#include "game/frontend/promotion.h"
#include "game/level/progress_keys.h"
#include "level_fixture.h"

namespace game::test {

struct MenuObjects {
  menu* controller = nullptr;
  std::vector<engine::Object*> pages;
  std::vector<engine::Button*> level_buttons;  // levels 2 to 12, unlocked by Lock1 to Lock11
  engine::Object* next_mark = nullptr;
  engine::AudioSource* sound = nullptr;
  engine::AudioSource* music = nullptr;
  engine::AudioSource* bg_music = nullptr;
  engine::Object* sound_off = nullptr;
  engine::Object* sound_on = nullptr;
  engine::Object* music_off = nullptr;
  engine::Object* music_on = nullptr;
  engine::Object* rats = nullptr;
  engine::Object* player = nullptr;
  engine::Renderer* skin = nullptr;
  const engine::Material* scene_skin = nullptr;
  engine::Image* loadbar = nullptr;
  engine::Object* cam = nullptr;
  engine::Object* main_view = nullptr;
  std::vector<engine::Object*> views;
  camera_trns* shop = nullptr;
  engine::Object* right_but = nullptr;
  engine::Object* left_but = nullptr;
  engine::Object* not_enough_cash = nullptr;
  engine::Object* purchase = nullptr;
  engine::Object* price_tag = nullptr;
  engine::Object* lock = nullptr;
  engine::Object* next_button = nullptr;
  engine::Text* score = nullptr;
  engine::Text* price = nullptr;
};

class MenuTest : public LevelTest {
 protected:
  static constexpr int kPages = 7;  // 0 to 6: one page more than the menu gives a meaning to

  // A menu scene loaded at build index 0, its objects made by hand. `page` is the page the
  // scene gives `number`.
  MenuObjects build_menu(int page = 2) {
    start_scene(0);
    MenuObjects m;
    engine::Object& root = object("Menu");
    for (int i = 0; i < kPages; ++i) m.pages.push_back(&object("Page" + std::to_string(i)));
    m.next_mark = &object("NextMark", m.pages[1]);
    m.next_mark->add_component<engine::RectPlacement>();
    for (int n = 2; n <= 12; ++n) {
      engine::Object& b = object("Level" + std::to_string(n), m.pages[1]);
      auto* rect = b.add_component<engine::RectPlacement>();
      rect->offset = {100.0f * static_cast<float>(n), -50.0f, 0.0f};
      rect->size = {220, 90, 0};
      m.level_buttons.push_back(b.add_component<engine::Button>());
    }
    auto source = [&](const char* name, float volume) {
      auto* s = object(name).add_component<engine::AudioSource>();
      s->volume = volume;
      return s;
    };
    m.sound = source("Effects", 1.0f);
    m.music = source("MusicSwitch", 1.0f);
    m.bg_music = source("BackgroundMusic", 1.0f);
    m.bg_music->set_enabled(false);
    m.sound_off = &object("SoundOff", m.pages[0]);
    m.sound_on = &object("SoundOn", m.pages[0]);
    m.music_off = &object("MusicOff", m.pages[0]);
    m.music_on = &object("MusicOn", m.pages[0]);
    m.rats = &object("Rats");
    m.player = &object("MenuRat");
    engine::Object& body = object("Body", m.player);
    m.skin = body.add_component<engine::Renderer>();
    engine::Material scene_skin;
    scene_skin.name = "menu_scene_skin";
    m.scene_skin = &world.assets().add_material(scene_skin);
    m.skin->materials.push_back(m.scene_skin);
    m.loadbar = object("LoadBar", m.pages[3]).add_component<engine::Image>();
    m.main_view = &object("MainView");
    m.main_view->set_position({0, 1, -3});
    m.main_view->set_euler_angles({10, 0, 0});
    for (int i = 0; i < camera_trns::kRatCount; ++i) {
      engine::Object& v = object("View" + std::to_string(i));
      v.set_position({6.0f + 2.0f * i, 0.5f, -1.5f});
      v.set_euler_angles({10, 20.0f * i, 0});
      m.views.push_back(&v);
    }

    engine::Object& shop_page = *m.pages[5];
    m.right_but = &object("Right", &shop_page);
    m.left_but = &object("Left", &shop_page);
    m.not_enough_cash = &object("NotEnoughCash", &shop_page);
    m.not_enough_cash->set_active(false);
    m.purchase = &object("Buy", &shop_page);
    m.price_tag = &object("PriceTag", &shop_page);
    m.lock = &object("Lock", &shop_page);
    m.next_button = &object("Select", &shop_page);
    m.score = object("Score", &shop_page).add_component<engine::Text>();
    m.price = object("Price", m.price_tag).add_component<engine::Text>();

    m.cam = &camera("MenuCamera");
    m.cam->set_position({50, 50, 50});
    m.shop = m.cam->add_component<camera_trns>();
    m.shop->set_enabled(false);
    camera_trns& s = *m.shop;
    for (auto* v : m.views) s.views.push_back(v);
    s.transition_speed = 2.0f;
    s.right_but = m.right_but;
    s.left_but = m.left_but;
    s.not_enough_cash = m.not_enough_cash;
    s.purchase_ = m.purchase;
    s.price_ = m.price_tag;
    s.lock_ = m.lock;
    s.next_button = m.next_button;
    s.score1 = m.score;
    s.price = m.price;

    // The menu last, as a scene's loader would have every reference in place by its OnLoad.
    m.controller = root.add_component<menu>();
    menu& c = *m.controller;
    for (auto* p : m.pages) c.menuitems.push_back(p);
    c.number = page;
    for (auto* b : m.level_buttons) c.levelbtn.push_back(b);
    c.sound = m.sound;
    c.music = m.music;
    c.bg_music = m.bg_music;
    c.sound_off = m.sound_off;
    c.sound_on = m.sound_on;
    c.music_off = m.music_off;
    c.music_on = m.music_on;
    c.rats = m.rats;
    c.skin = &body;
    c.loadbar = m.loadbar;
    c.player = m.player;
    for (int i = 0; i < camera_trns::kRatCount; ++i) {
      engine::Material skin;
      skin.name = "menu_skin" + std::to_string(i);
      c.rat_material.push_back(&world.assets().add_material(skin));
    }
    c.cam = m.cam;
    c.main_view = m.main_view;
    c.next_mark = m.next_mark;
    return m;
  }

  // The one page shown, or -1 when none or several are.
  static int shown_page(const MenuObjects& m) {
    int shown = -1;
    for (size_t i = 0; i < m.pages.size(); ++i) {
      if (!m.pages[i]->active_self()) continue;
      if (shown >= 0) return -1;
      shown = static_cast<int>(i);
    }
    return shown;
  }

  int saved(std::string_view key) { return progress::read(world, key); }
  void save(std::string_view key, int value) { progress::write(world, key, value); }
  // What a second run of the game would read: the store's file, not its memory.
  int on_disk(const std::string& key) {
    engine::KeyValueStore other(store->file());
    return other.get_int(key);
  }

  uint64_t ads(engine::AdKind kind) { return engine::Advertising::of(world).request_count(kind); }
};

}  // namespace game::test

#pragma once

// The shipped content in a world of its own, with a fresh data folder: for the suites that
// check the game's own screens and keys through the window's parts.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"
#include "engine/store/key_value_store.h"
#include "game/register_game_components.h"

namespace engine::window::testing {

class ShippedGame : public ::testing::Test {
 protected:
  static inline const std::filesystem::path kContent =
      std::filesystem::path(RATGAME_SOURCE_DIR) / "content";

  static void SetUpTestSuite() {
    register_engine_components(Registry::global());
    game::register_game_components(Registry::global());
  }
  void SetUp() override {
    Log::set_echo(false);
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ratgame_shipped_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    data_ = pattern;
    make_world();
  }
  void TearDown() override {
    world_.reset();
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
    Log::set_echo(true);
  }

  // A new world on the content, with the store of the data folder; no scene yet.
  void make_world() {
    world_.reset();
    store_ = std::make_unique<KeyValueStore>(store_file_in(data_));
    world_ = std::make_unique<World>(Registry::global());
    std::string error;
    ASSERT_TRUE(content::load_content_folder(*world_, kContent, error)) << error;
    world_->set_store(store_.get());
  }
  void load_scene(int build_index) {
    const SceneEntry* entry = world_->find_scene(build_index);
    ASSERT_NE(entry, nullptr) << "no scene at build index " << build_index;
    ASSERT_TRUE(world_->load_scene_now(*entry)) << world_->content_error();
  }

  std::filesystem::path data_;
  std::unique_ptr<KeyValueStore> store_;
  std::unique_ptr<World> world_;
};

}  // namespace engine::window::testing

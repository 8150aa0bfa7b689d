file(REMOVE_RECURSE
  "CMakeFiles/engine.dir/content/loader.cpp.o"
  "CMakeFiles/engine.dir/content/loader.cpp.o.d"
  "CMakeFiles/engine.dir/core/assets.cpp.o"
  "CMakeFiles/engine.dir/core/assets.cpp.o.d"
  "CMakeFiles/engine.dir/core/component.cpp.o"
  "CMakeFiles/engine.dir/core/component.cpp.o.d"
  "CMakeFiles/engine.dir/core/handle.cpp.o"
  "CMakeFiles/engine.dir/core/handle.cpp.o.d"
  "CMakeFiles/engine.dir/core/log.cpp.o"
  "CMakeFiles/engine.dir/core/log.cpp.o.d"
  "CMakeFiles/engine.dir/core/math.cpp.o"
  "CMakeFiles/engine.dir/core/math.cpp.o.d"
  "CMakeFiles/engine.dir/core/object.cpp.o"
  "CMakeFiles/engine.dir/core/object.cpp.o.d"
  "CMakeFiles/engine.dir/core/random.cpp.o"
  "CMakeFiles/engine.dir/core/random.cpp.o.d"
  "CMakeFiles/engine.dir/core/registry.cpp.o"
  "CMakeFiles/engine.dir/core/registry.cpp.o.d"
  "CMakeFiles/engine.dir/core/value.cpp.o"
  "CMakeFiles/engine.dir/core/value.cpp.o.d"
  "CMakeFiles/engine.dir/core/world.cpp.o"
  "CMakeFiles/engine.dir/core/world.cpp.o.d"
  "CMakeFiles/engine.dir/input/input.cpp.o"
  "CMakeFiles/engine.dir/input/input.cpp.o.d"
  "CMakeFiles/engine.dir/platform/platform.cpp.o"
  "CMakeFiles/engine.dir/platform/platform.cpp.o.d"
  "CMakeFiles/engine.dir/render/camera.cpp.o"
  "CMakeFiles/engine.dir/render/camera.cpp.o.d"
  "CMakeFiles/engine.dir/store/key_value_store.cpp.o"
  "CMakeFiles/engine.dir/store/key_value_store.cpp.o.d"
  "libengine.a"
  "libengine.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/engine.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()

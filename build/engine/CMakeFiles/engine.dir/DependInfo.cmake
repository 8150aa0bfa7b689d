
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/engine/content/loader.cpp" "engine/CMakeFiles/engine.dir/content/loader.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/content/loader.cpp.o.d"
  "/work/main/engine/core/assets.cpp" "engine/CMakeFiles/engine.dir/core/assets.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/core/assets.cpp.o.d"
  "/work/main/engine/core/component.cpp" "engine/CMakeFiles/engine.dir/core/component.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/core/component.cpp.o.d"
  "/work/main/engine/core/handle.cpp" "engine/CMakeFiles/engine.dir/core/handle.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/core/handle.cpp.o.d"
  "/work/main/engine/core/log.cpp" "engine/CMakeFiles/engine.dir/core/log.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/core/log.cpp.o.d"
  "/work/main/engine/core/math.cpp" "engine/CMakeFiles/engine.dir/core/math.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/core/math.cpp.o.d"
  "/work/main/engine/core/object.cpp" "engine/CMakeFiles/engine.dir/core/object.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/core/object.cpp.o.d"
  "/work/main/engine/core/random.cpp" "engine/CMakeFiles/engine.dir/core/random.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/core/random.cpp.o.d"
  "/work/main/engine/core/registry.cpp" "engine/CMakeFiles/engine.dir/core/registry.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/core/registry.cpp.o.d"
  "/work/main/engine/core/value.cpp" "engine/CMakeFiles/engine.dir/core/value.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/core/value.cpp.o.d"
  "/work/main/engine/core/world.cpp" "engine/CMakeFiles/engine.dir/core/world.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/core/world.cpp.o.d"
  "/work/main/engine/input/input.cpp" "engine/CMakeFiles/engine.dir/input/input.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/input/input.cpp.o.d"
  "/work/main/engine/platform/platform.cpp" "engine/CMakeFiles/engine.dir/platform/platform.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/platform/platform.cpp.o.d"
  "/work/main/engine/render/camera.cpp" "engine/CMakeFiles/engine.dir/render/camera.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/render/camera.cpp.o.d"
  "/work/main/engine/store/key_value_store.cpp" "engine/CMakeFiles/engine.dir/store/key_value_store.cpp.o" "gcc" "engine/CMakeFiles/engine.dir/store/key_value_store.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")

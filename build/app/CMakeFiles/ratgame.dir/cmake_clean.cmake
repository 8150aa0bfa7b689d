file(REMOVE_RECURSE
  "../ratgame"
  "../ratgame.pdb"
  "CMakeFiles/ratgame.dir/main.cpp.o"
  "CMakeFiles/ratgame.dir/main.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ratgame.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()

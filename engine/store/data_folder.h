#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Where saved progress lives, and whether it can live there.

// $XDG_DATA_HOME/ratgame, else $HOME/.local/share/ratgame. A relative or empty XDG_DATA_HOME is
// ignored, as the XDG base directory rules require.
std::filesystem::path default_data_dir();

// <data_dir>/progress.sqlite
std::filesystem::path store_file_in(const std::filesystem::path& data_dir);

// Whether saved progress can be kept in `data_dir`: a folder (made when missing) in which files
// can be created and written, and whose store file, when there is one, is a writable regular
// file and no symbolic link. Empty when it can; else why not, in one line.
std::string data_folder_problem(const std::filesystem::path& data_dir);

}  // namespace engine

// The store's opening of a damaged file: any bytes as progress.sqlite (and, split off by the
// first byte, as a journal SQLite finds next to it and rolls back), opened, read, written and
// saved as the game does. A damaged file is moved aside or its bad rows skipped; nothing
// crashes and nothing hangs.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/store/key_value_store.h"
#include "fuzz/fuzz_setup.h"

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet_log();
  const fs::path dir = fuzz::scratch() / "store";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  const fs::path file = engine::store_file_in(dir);
  // The first byte says how much of the rest, in 256ths, is the database; the rest is its journal.
  size_t db_size = size;
  if (size > 0) {
    db_size = (size - 1) * data[0] / 255;
    ++data;
    --size;
  }
  write_file(file, data, db_size);
  if (db_size < size)
    write_file(fs::path(file.string() + "-journal"), data + db_size, size - db_size);
  bool saved = false;
  {
    engine::KeyValueStore store(file);
    const int coins = store.get_int("GameScore");
    store.set_int("GameScore", coins + 200);
    store.set_int("Lock1", 1);
    store.flush();
    if (store.get_int("Lock1") != 1) abort();
    saved = store.save_before_exit();
  }
  // What a save reported as done must be there when the file opens again.
  if (saved) {
    engine::KeyValueStore again(file);
    if (again.get_int("Lock1") != 1) abort();
  }
  return 0;
}

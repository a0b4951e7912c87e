// orvolith-catalogue: builds the game's default data file from game/data, or writes
// the executable's link table from the same script table.
//
//   orvolith-catalogue --data game/data -o build/assets/game.unx
//   orvolith-catalogue --data game/data --link-table build/game/game_script_table.cpp
//   orvolith-catalogue --data game/data --asset-header build/game/game_assets.h
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "game/catalogue/catalogue.h"

namespace {

// Returns 2 for a bad command line, which a build script can tell from the 1 that main returns
// when loading, building or writing fails.
int Usage() {
  std::fprintf(stderr,
               "usage: orvolith-catalogue --data DIR -o FILE\n"
               "       orvolith-catalogue --data DIR --link-table FILE.cpp\n"
               "       orvolith-catalogue --data DIR --asset-header FILE.h\n");
  return 2;
}

// Reads the whole existing file and compares it byte for byte with the new text. A file that
// cannot be opened counts as changed and goes on to the write, and `error` is passed only to that
// write.
bool WriteIfChanged(const std::string& path, const std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (old == text) return true;  // keeps the timestamp, so nothing rebuilds
  }
  return orvbuild::WriteFileAtomic(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, out, table, header;
  for (int i = 1; i < argc; ++i) {
    // An option given last without its value fails the `i + 1 < argc` test, falls through the
    // chain and ends in the usage text. A repeated option keeps its last value.
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) data = argv[++i];
    else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) out = argv[++i];
    else if (std::strcmp(argv[i], "--link-table") == 0 && i + 1 < argc) table = argv[++i];
    else if (std::strcmp(argv[i], "--asset-header") == 0 && i + 1 < argc) header = argv[++i];
    else return Usage();
  }
  // Exactly one output must be named: `-o` together with `--link-table` sums to 2 and none sums to
  // 0, and both are refused. An empty value counts as not given.
  if (data.empty() || int(!out.empty()) + int(!table.empty()) + int(!header.empty()) != 1) return Usage();
  try {
    auto start = std::chrono::steady_clock::now();
    orvgame::Catalogue catalogue = orvgame::LoadCatalogue(data);
    std::string error;
    if (!table.empty() || !header.empty()) {
      // The check above lets only one of the two paths be set, so a non-empty `table` settles both
      // the destination and the generator.
      const bool link = !table.empty();
      if (!WriteIfChanged(link ? table : header,
                          link ? orvgame::LinkTableSource(catalogue.code) : orvgame::AssetHeaderSource(catalogue), error)) {
        std::fprintf(stderr, "orvolith-catalogue: %s\n", error.c_str());
        return 1;
      }
      return 0;
    }
    orvbuild::GameFileBuilder builder;
    orvgame::FillBuilder(catalogue, builder);
    orvbuild::BuildOutput built;
    // Nothing has been written by this point, so a failed build leaves an earlier data file as it
    // was.
    if (!builder.try_build(built, error)) {
      std::fprintf(stderr, "orvolith-catalogue: %s\n", error.c_str());
      return 1;
    }
    if (!orvbuild::WriteFileAtomic(out, built.data, error)) {
      std::fprintf(stderr, "orvolith-catalogue: %s\n", error.c_str());
      return 1;
    }
    for (const orvbuild::SideFile& side : built.side_files) {
      // Side files land beside the data file: `build/assets/game.unx` gives the prefix
      // `build/assets/`. Without a slash, `find_last_of` returns npos, adding 1 wraps it to 0, and
      // the prefix is empty. They are written after the data file, so a failure here leaves that
      // one already in place.
      std::string path = out.substr(0, out.find_last_of('/') + 1) + side.path;
      if (!orvbuild::WriteFileAtomic(path, side.bytes, error)) {
        std::fprintf(stderr, "orvolith-catalogue: %s\n", error.c_str());
        return 1;
      }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("orvolith-catalogue: %s: %zu bytes (%.1f MiB), %d texture pages, %zu code rows, built in %.2f s\n",
                out.c_str(), built.data.size(), built.data.size() / 1048576.0, built.page_count,
                catalogue.code.rows.size(), seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvolith-catalogue: %s\n", e.what());
    return 1;
  }
}

// The stage objects the data catalogue places in a map room (game/data's
// instances.tsv), read from the catalogue itself so that the tests that visit
// or draw them follow the data: every placed instance but the sound emitters,
// which belong to the sound system.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace gametest {

// The rows of a catalogue table (game/data/<file>), comments and header skipped.
inline std::vector<std::vector<std::string>> CatalogueRows(const char* file) {
  std::ifstream in(std::string(ORV_SOURCE_DIR "/game/data/") + file);
  EXPECT_TRUE(in.good()) << file;
  std::vector<std::vector<std::string>> rows;
  bool header = true;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> cells;
    std::istringstream cellsIn(line);
    for (std::string cell; std::getline(cellsIn, cell, '\t');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// Object index -> how many instances of it the catalogue places in `room`.
inline std::map<int32_t, int> PlacedStageObjects(int32_t room) {
  std::string roomName;
  for (const auto& r : CatalogueRows("rooms.tsv"))
    if (r.size() > 1 && std::stoi(r[0]) == room) roomName = r[1];
  std::map<std::string, int32_t> objects;
  for (const auto& r : CatalogueRows("objects.tsv"))
    if (r.size() > 1) objects[r[1]] = std::stoi(r[0]);
  std::map<int32_t, int> placed;
  for (const auto& r : CatalogueRows("instances.tsv")) {
    if (r.size() < 3 || r[0] != roomName || r[2] == "obj_soundemitter") continue;
    EXPECT_EQ(objects.count(r[2]), 1u) << r[2];
    ++placed[objects[r[2]]];
  }
  return placed;
}

}  // namespace gametest

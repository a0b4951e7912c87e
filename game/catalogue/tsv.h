// Tab-separated tables of game/data: lines starting with '#' are comments, the first
// other line names the columns, every further line is one row with exactly that many
// fields. Errors name the file and line.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace orvgame {

class CatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TsvRow {
  std::vector<std::string> fields;
  int line = 0;
};

class TsvTable {
 public:
  std::string path;
  std::vector<std::string> columns;
  std::vector<TsvRow> rows;

  // Column index by name; throws when the table lacks it.
  size_t Column(const std::string& name) const;
  const std::string& Get(const TsvRow& row, const std::string& column) const;
  int GetInt(const TsvRow& row, const std::string& column) const;
  double GetReal(const TsvRow& row, const std::string& column) const;
  [[noreturn]] void Fail(const TsvRow& row, const std::string& what) const;
};

TsvTable ParseTsv(const std::string& text, const std::string& path);
TsvTable ReadTsv(const std::string& path);

}  // namespace orvgame

/*
 * Turns tab-separated text into a table and hands out its fields by column name as text, whole
 * numbers or reals. ReadTsv loads the file whole and passes it to ParseTsv, which refuses a row
 * whose field count differs from the header's; Get indexes a row's fields without a check of its
 * own and relies on that. Rows keep their line number so that Fail can name the place.
 */
#include "game/catalogue/tsv.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orvgame {

namespace {

// Empty fields are kept: a, tab, tab, b gives three fields, the middle one empty. The result has
// at least one field, even for an empty line.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return out;
}

}  // namespace

size_t TsvTable::Column(const std::string& name) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == name) return i;
  throw CatalogueError(path + ": no column \"" + name + "\"");
}

const std::string& TsvTable::Get(const TsvRow& row, const std::string& column) const {
  return row.fields[Column(column)];
}

int TsvTable::GetInt(const TsvRow& row, const std::string& column) const {
  const std::string& text = Get(row, column);
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error has to go
  // first.
  errno = 0;
  long value = std::strtol(text.c_str(), &end, 10);
  // A leftover character, as in 12x, refuses the field. The bounds matter where long is wider than
  // int; -2147483648 is refused too.
  if (text.empty() || *end != '\0' || errno != 0 || value < -2147483647L || value > 2147483647L)
    Fail(row, "column " + column + ": \"" + text + "\" is not a whole number");
  return int(value);
}

double TsvTable::GetReal(const TsvRow& row, const std::string& column) const {
  const std::string& text = Get(row, column);
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') Fail(row, "column " + column + ": \"" + text + "\" is not a number");
  return value;
}

void TsvTable::Fail(const TsvRow& row, const std::string& what) const {
  throw CatalogueError(path + ":" + std::to_string(row.line) + ": " + what);
}

TsvTable ParseTsv(const std::string& text, const std::string& path) {
  TsvTable table;
  table.path = path;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // ReadTsv opens the file in binary, so a CRLF ending can leave its carriage return here, where
    // it would stick to the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields = SplitTabs(line);
    if (table.columns.empty()) {
      table.columns = std::move(fields);
      continue;
    }
    if (fields.size() != table.columns.size())
      throw CatalogueError(path + ":" + std::to_string(number) + ": " + std::to_string(fields.size()) +
                           " fields where the header names " + std::to_string(table.columns.size()));
    table.rows.push_back(TsvRow{std::move(fields), number});
  }
  if (table.columns.empty()) throw CatalogueError(path + ": no header line");
  return table;
}

TsvTable ReadTsv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CatalogueError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseTsv(text.str(), path);
}

}  // namespace orvgame

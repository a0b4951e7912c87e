/*
 * Turns CSV text into rows of strings in two passes: the first cuts the text into spans of byte
 * offsets, the second splits each span into fields. Both track quotes by the same rule, so a line
 * end that the first pass leaves inside a row is plain text to the second.
 */
#include "runtime/platform/csv.h"

#include <cstring>

#include "runtime/platform/engine_string.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"

namespace {

struct Span {
  size_t begin;
  size_t end;
};

// Cuts the text into rows at line ends outside quotes; runs of line ends (CR LF,
// blank lines) end only the row before them.
std::vector<Span> CutRows(const char* text, size_t begin, size_t end) {
  std::vector<Span> rows;
  bool quoted = false;
  size_t row_start = begin;
  for (size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c == '"') {
      if (quoted && i + 1 < end && text[i + 1] == '"') {
        ++i;  // a doubled quote inside quotes is one literal quote
      } else {
        quoted = !quoted;
      }
    } else if (!quoted && (c == '\n' || c == '\r')) {
      // For "a\r\nb" the CR at 1 stores 0..1 and moves row_start to 2; the LF at 2 then finds an
      // empty row and stores nothing.
      if (i > row_start) rows.push_back({row_start, i});
      row_start = i + 1;
    }
  }
  // Stores a last row that has no line end, or whose quote was never closed.
  if (end > row_start) rows.push_back({row_start, end});
  return rows;
}

// Splits one row at commas outside quotes, dropping the quote characters.
std::vector<std::string> SplitFields(const char* text, Span row) {
  // Starting with one field means "a,,b" gives three, the middle one empty.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = row.begin; i < row.end; ++i) {
    const char c = text[i];
    if (c == '"') {
      if (quoted && i + 1 < row.end && text[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace

bool Csv_Parse(const char* text, size_t length, CsvTable* out) {
  out->columns = 0;
  out->rows.clear();
  size_t begin = 0;
  if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) begin = 3;
  const std::vector<Span> rows = CutRows(text, begin, length);
  if (rows.empty()) return false;

  out->rows.reserve(rows.size());
  for (const Span& row : rows) {
    std::vector<std::string> fields = SplitFields(text, row);
    // True for the first row only, since each pass of the loop adds one.
    if (out->rows.empty()) out->columns = static_cast<int>(fields.size());
    if (fields.size() > static_cast<size_t>(out->columns)) fields.resize(out->columns);
    out->rows.push_back(std::move(fields));
  }
  return true;
}

bool Csv_LoadTable(const char* name, CsvTable* out) {
  out->columns = 0;
  out->rows.clear();
  if (name == nullptr) return false;
  size_t size = 0;
  char* text = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size)
                                                 : LoadSave_ReadBundleFile(name, &size);
  if (text == nullptr) return false;
  const bool parsed = Csv_Parse(text, size, out);
  // The rows hold their own copies, so the text can go.
  MemoryManager::Free(text);
  return parsed;
}

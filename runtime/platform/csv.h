// The CSV reader behind load_csv.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A parsed CSV text. The width comes from the first row; each row keeps at most
// that many fields (later ones are dropped, missing ones are simply absent).
struct CsvTable {
  int columns = 0;
  std::vector<std::vector<std::string>> rows;
};

// Parses text (length bytes, a leading UTF-8 byte-order mark skipped). Double quotes
// group text holding commas and line ends; inside them "" is one quote. Blank lines
// are no rows. Returns false when the text holds no row.
bool Csv_Parse(const char* text, size_t length, CsvTable* out);

// Reads the named file from the save area when it is there, else from the bundle,
// and parses it. False when neither has it or it holds no row.
bool Csv_LoadTable(const char* name, CsvTable* out);

// Reads and parses the file into a new ds_grid (columns x rows of strings) and
// returns the grid's index, or -1. Made in the data area, where the grids live.
int Csv_Load(const char* name);

// load_csv's grid: the parsed table of the platform's CSV reader put into a new
// ds_grid of strings (declared with the reader in platform, made here where the
// grids live).
#include "runtime/data/ds_grid.h"
#include "runtime/data/ds_tables.h"
#include "runtime/platform/csv.h"
#include "runtime/value/string_helpers.h"

int Csv_Load(const char* name) {
  CsvTable table;
  if (!Csv_LoadTable(name, &table)) return -1;
  const int32_t rows = static_cast<int32_t>(table.rows.size());
  const int32_t index = g_DsGrids.Reserve();
  if (index < 0) return -1;
  CDS_Grid* grid = new CDS_Grid(table.columns, rows);
  if (grid->CellCount() == 0) {  // the cells could not be allocated
    delete grid;
    return -1;
  }
  g_DsGrids.slots[index] = grid;
  for (int32_t row = 0; row < rows; ++row) {
    const std::vector<std::string>& fields = table.rows[size_t(row)];
    for (int32_t column = 0; column < static_cast<int32_t>(fields.size()); ++column) {
      RValue text;
      RValue_SetString(&text, fields[size_t(column)].c_str());
      grid->Set(column, row, &text);
      RValue_Free(&text);
    }
  }
  return index;
}

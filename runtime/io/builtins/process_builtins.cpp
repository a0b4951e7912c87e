// The command-line parameters, the environment and CSV files as ds_grids.
#include "runtime/io/builtins/file_builtins.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/csv.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/os_services.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetReal(&result, CommandLine_ParameterCount());
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* parameter = CommandLine_ParameterString(QkGetInt32(args, 0));
  RValue_Free(&result);
  RValue_SetString(&result, parameter != nullptr ? parameter : "");
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  char* value = Platform_GetEnv(QkGetString(args, 0));
  RValue_Free(&result);
  RValue_SetString(&result, value != nullptr ? value : "");
  MemoryManager::Free(value);
}

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t gridTag = RefType_FindTag("ds_grid");
  RValue_SetRef(&result, gridTag, -1);
  if (RValue_Kind(&args[0]) != VALUE_STRING) {
    Code_Error("load_csv - parameter should be a filename");
    return;
  }
  RValue_SetRef(&result, gridTag, Csv_Load(QkGetString(args, 0)));
}

// The rows of the "File.." family in registration order.
#include "runtime/io/builtins/file_functions.h"

#include <iterator>

#include "runtime/io/builtins/file_builtins.h"
#include "runtime/io/file_handles.h"
#include "runtime/io/builtins/http_builtins.h"
#include "runtime/io/builtins/ini_builtins.h"
#include "runtime/io/builtins/json_builtins.h"
#include "runtime/io/builtins/zip_builtins.h"
#include "runtime/script/function_registry.h"

namespace {

// Each row ties a script name to its handler and argument count. The count has to agree with what
// the handler reads: file_bin_seek takes the handle from args[0] and the position from args[1],
// and its handler does not look at argc, so its row says 2. json_encode, json_stringify and
// zip_create carry -1 in place of a count. The file_attributes row has two arguments although its
// handler reads neither and answers 0. A row inserted in the middle shifts the registration order
// of all rows after it.
const BuiltinFunction kFileFunctions[] = {
    {"file_bin_open", F_FileBinOpen, 2},
    {"file_bin_rewrite", F_FileBinRewrite, 1},
    {"file_bin_close", F_FileBinClose, 1},
    {"file_bin_position", F_FileBinPosition, 1},
    {"file_bin_size", F_FileBinSize, 1},
    {"file_bin_seek", F_FileBinSeek, 2},
    {"file_bin_read_byte", F_FileBinReadByte, 1},
    {"file_bin_write_byte", F_FileBinWriteByte, 2},
    {"file_text_open_from_string", F_FileTextOpenFromString, 1},
    {"file_text_open_read", F_FileTextOpenRead, 1},
    {"file_text_open_write", F_FileTextOpenWrite, 1},
    {"file_text_open_append", F_FileTextOpenAppend, 1},
    {"file_text_close", F_FileTextClose, 1},
    {"file_text_read_string", F_FileTextReadString, 1},
    {"file_text_read_real", F_FileTextReadReal, 1},
    {"file_text_readln", F_FileTextReadln, 1},
    {"file_text_eof", F_FileTextEof, 1},
    {"file_text_eoln", F_FileTextEoln, 1},
    {"file_text_write_string", F_FileTextWriteString, 2},
    {"file_text_write_real", F_FileTextWriteReal, 2},
    {"file_text_writeln", F_FileTextWriteln, 1},
    {"file_exists", F_FileExists, 1},
    {"file_delete", F_FileDelete, 1},
    {"file_rename", F_FileRename, 2},
    {"file_copy", F_FileCopy, 2},
    {"directory_exists", F_DirectoryExists, 1},
    {"directory_create", F_DirectoryCreate, 1},
    {"directory_destroy", F_DirectoryDestroy, 1},
    {"file_find_first", F_FileFindFirst, 2},
    {"file_find_next", F_FileFindNext, 0},
    {"file_find_close", F_FileFindClose, 0},
    {"file_attributes", F_FileAttributes, 2},
    {"filename_name", F_FilenameName, 1},
    {"filename_path", F_FilenamePath, 1},
    {"filename_dir", F_FilenameDir, 1},
    {"filename_drive", F_FilenameDrive, 1},
    {"filename_ext", F_FilenameExt, 1},
    {"filename_change_ext", F_FilenameChangeExt, 2},
    {"parameter_count", F_ParameterCount, 0},
    {"parameter_string", F_ParameterString, 1},
    {"environment_get_variable", F_EnvironmentGetVariable, 1},
    {"ini_open_from_string", F_IniOpenFromString, 1},
    {"ini_open", F_IniOpen, 1},
    {"ini_close", F_IniClose, 0},
    {"ini_read_string", F_IniReadString, 3},
    {"ini_read_real", F_IniReadReal, 3},
    {"ini_write_string", F_IniWriteString, 3},
    {"ini_write_real", F_IniWriteReal, 3},
    {"ini_key_exists", F_IniKeyExists, 2},
    {"ini_section_exists", F_IniSectionExists, 1},
    {"ini_key_delete", F_IniKeyDelete, 2},
    {"ini_section_delete", F_IniSectionDelete, 1},
    {"http_post_string", F_HttpPostString, 2},
    {"http_get", F_HttpGet, 1},
    {"http_get_file", F_HttpGetFile, 2},
    {"http_request", F_HttpRequest, 4},
    {"http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0},
    {"http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1},
    {"http_get_connect_timeout", F_HttpGetConnectTimeout, 0},
    {"http_set_connect_timeout", F_HttpSetConnectTimeout, 1},
    {"json_encode", F_JsonEncode, -1},
    {"json_decode", F_JsonDecode, 1},
    {"json_stringify", F_JsonStringify, -1},
    {"json_parse", F_JsonParse, 1},
    {"zip_unzip", F_ZipUnzip, 2},
    {"zip_unzip_async", F_ZipUnzipAsync, 2},
    {"zip_create", F_ZipCreate, -1},
    {"zip_add_file", F_ZipAddFile, 3},
    {"zip_save", F_ZipSave, 2},
    {"load_csv", F_LoadCsv, 1},
};

}  // namespace

// Runs in two stages: the state shared between calls of these builtins is reset, then the rows are
// registered from first to last. A builtin that keeps new state across calls needs its reset here
// too, ahead of the loop.
void InitFileFunctions() {
  File_ClearTables();
  // Leaves no names, a cursor of 0 and an inactive search, so file_find_next answers the empty
  // text until file_find_first finds something.
  FileFind_Reset();
  Ini_Discard();
  // The table and its name literals live as long as the program, so the pointers passed on stay
  // valid after this function returns. The last argument is false for every row.
  for (const BuiltinFunction& row : kFileFunctions) Function_Add(row.name, row.function, row.argc, false);
}

// zip_unzip and zip_unzip_async: name resolution around the unzip routines.
#include "runtime/io/builtins/zip_builtins.h"

#include <string>

#include "runtime/io/file_handles.h"
#include "runtime/io/unzip.h"
#include "runtime/script/arguments.h"

void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (argc < 2) return;
  const std::string archive = File_ReadPath(QkGetString(args, 0));
  const std::string directory = File_SavePath(QkGetString(args, 1));
  // A refused directory name resolves to "": extracting there would escape.
  if (archive.empty() || directory.empty()) return;
  RValue_SetReal(&result, Unzip_ToDirectory(archive.c_str(), directory.c_str()));
}

void F_ZipUnzipAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (argc < 2) return;
  // The asynchronous loader looks in the save area, then the bundle, itself.
  const char* archive = QkGetString(args, 0);
  const std::string directory = File_SavePath(QkGetString(args, 1));
  if (File_ReadPath(archive).empty() || directory.empty()) return;
  RValue_SetReal(&result, Unzip_Async(archive, directory.c_str()));
}

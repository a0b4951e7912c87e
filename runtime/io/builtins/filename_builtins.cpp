// filename_*: string operations on file names. Only filename_path and
// filename_dir consult the roots, for a bare name that exists in one of them.
#include <cstring>
#include <string>

#include "runtime/io/builtins/file_builtins.h"
#include "runtime/io/file_handles.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/script/arguments.h"
#include "runtime/script/string_helpers.h"

namespace {

void SetResultText(RValue& result, const std::string& text) {
  RValue_Free(&result);
  RValue_SetString(&result, text.c_str());
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Byte index of the last '/' or '\\', or npos.
size_t LastSeparator(const std::string& s) { return s.find_last_of("/\\"); }

// The directory part of the name with its final separator; for a bare name, that
// of its save path (when it is in the save area) or bundle path (in the bundle).
std::string DirectoryWithSeparator(const char* name) {
  std::string s = name;
  size_t cut = LastSeparator(s);
  if (cut == std::string::npos) {
    s = File_PresentPath(name);
    if (s.empty()) return std::string();
    cut = LastSeparator(s);
    if (cut == std::string::npos) return std::string();
  }
  return s.substr(0, cut + 1);
}

}  // namespace

void F_FilenameName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const std::string s = QkGetString(args, 0);
  const size_t cut = LastSeparator(s);
  SetResultText(result, cut == std::string::npos ? s : s.substr(cut + 1));
}

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* name = QkGetString(args, 0);
  std::string path = name[0] == '\0' ? std::string() : DirectoryWithSeparator(name);
  if (!path.empty() && !IsSeparator(path.back())) path += '/';
  SetResultText(result, path);
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* name = QkGetString(args, 0);
  std::string dir = name[0] == '\0' ? std::string() : DirectoryWithSeparator(name);
  // The directory part loses its own separator, and one more trailing separator
  // when a longer text still ends in one.
  if (!dir.empty()) dir.pop_back();
  if (dir.size() >= 2 && IsSeparator(dir.back())) dir.pop_back();
  SetResultText(result, dir);
}

void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetResultText(result, QkGetString(args, 0));
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // The last '.' anywhere in the text, also in a directory part.
  const char* dot = std::strrchr(QkGetString(args, 0), '.');
  SetResultText(result, dot != nullptr ? dot : "");
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const std::string s = QkGetString(args, 0);
  const std::string ext = QkGetString(args, 1);
  const size_t dot = s.rfind('.');
  if (dot != std::string::npos) {
    SetResultText(result, s.substr(0, dot) + ext);
  } else if (ext.empty() || ext[0] == '.') {
    SetResultText(result, s + ext);
  } else {
    SetResultText(result, s + "." + ext);
  }
}

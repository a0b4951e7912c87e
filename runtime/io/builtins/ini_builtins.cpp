/*
 * Gives scripts read and write access to a single INI held in memory. Opening one, from a file
 * name or from text, first closes the INI that was open, and closing is the moment when a changed,
 * named file is written. The read, write and delete builtins in between all work on the same
 * global object. Without an open INI they raise a script error and do nothing more.
 */
#include "runtime/io/builtins/ini_builtins.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/platform/ini_file.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"

namespace {

// Owned here: null, or an object that CloseOpenIni or Ini_Discard deletes.
IniFile* g_OpenIni = nullptr;

// Renders the open INI (which writes a changed, named file) and destroys it;
// the rendered text, or null when none was open. The caller frees the text.
char* CloseOpenIni() {
  if (g_OpenIni == nullptr) return nullptr;
  // The text must be taken before the delete, as rendering is also what writes the file.
  char* text = g_OpenIni->GetText();
  delete g_OpenIni;
  g_OpenIni = nullptr;
  return text;
}

IniFile* RequireIni(const char* message) {
  // Null is still returned after the error is raised, so callers test the pointer before using it.
  if (g_OpenIni == nullptr) Code_Error("%s", message);
  return g_OpenIni;
}

IniFile* ForReading() { return RequireIni("Trying to read from undefined INI file"); }
IniFile* ForWriting() { return RequireIni("Trying to write to undefined INI file"); }
IniFile* ForChanging() { return RequireIni("Trying to change undefined INI file"); }

void SetResultText(RValue& result, const char* text) {
  RValue_Free(&result);
  RValue_SetString(&result, text);
}

}  // namespace

// The pointer is borrowed and goes stale at the next open, close or discard.
IniFile* Ini_Current() { return g_OpenIni; }

void Ini_Discard() {
  // Skips the GetText call of CloseOpenIni, so pending changes are lost. Deleting null does
  // nothing.
  delete g_OpenIni;
  g_OpenIni = nullptr;
}

void F_IniOpenFromString(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  const char* text = argc >= 1 ? QkGetString(args, 0) : "";
  // The previous INI is still written if it changed; its rendered text has no reader here and is
  // freed.
  MemoryManager::Free(CloseOpenIni());
  // Made without a file name, so its content comes back to the script as the text that F_IniClose
  // returns.
  g_OpenIni = new IniFile();
  g_OpenIni->InitFromText(text);
}

void F_IniOpen(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const char* name = QkGetString(args, 0);
  // An empty name is ignored, and an INI that is already open stays open.
  if (name[0] == '\0') return;
  MemoryManager::Free(CloseOpenIni());
  g_OpenIni = new IniFile(name, false, false);
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int, RValue*) {
  char* text = CloseOpenIni();
  SetResultText(result, text != nullptr ? text : "");
  // Freed only after the result has been set from it.
  MemoryManager::Free(text);
}

void F_IniReadString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* section = QkGetString(args, 0);
  const char* key = QkGetString(args, 1);
  IniFile* ini = ForReading();
  if (ini == nullptr) return;
  if (const IniKey* found = ini->FindValue(section, key)) {
    SetResultText(result, found->value);
    return;
  }
  // The default's text form: integral reals as integers, others with two decimals.
  TextFormBuffer text(64);
  text.Append(&args[2]);
  SetResultText(result, text.text != nullptr ? text.text : "");
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* section = QkGetString(args, 0);
  const char* key = QkGetString(args, 1);
  // The default goes in first, so it remains the answer when the key is missing or no INI is open.
  RValue_SetReal(&result, QkGetReal(args, 2));
  IniFile* ini = ForReading();
  if (ini == nullptr) return;
  // A key that exists always replaces the default: atof reads "12abc" as 12 and text without a
  // leading number as 0.
  if (const IniKey* found = ini->FindValue(section, key)) RValue_SetReal(&result, std::atof(found->value));
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const char* section = QkGetString(args, 0);
  const char* key = QkGetString(args, 1);
  const char* value = QkGetString(args, 2);
  if (IniFile* ini = ForWriting()) ini->WriteString(section, key, value);
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const char* section = QkGetString(args, 0);
  const char* key = QkGetString(args, 1);
  char value[256];
  // Six decimals are kept: 0.5 is stored as "0.500000", and 0.0000001 as "0.000000", which reads
  // back as 0.
  std::snprintf(value, sizeof value, "%f", QkGetReal(args, 2));
  if (IniFile* ini = ForWriting()) ini->WriteString(section, key, value);
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* section = QkGetString(args, 0);
  const char* key = QkGetString(args, 1);
  // Answers 1 or 0; without an open INI the result is left as it was.
  if (IniFile* ini = ForReading()) RValue_SetReal(&result, ini->FindValue(section, key) != nullptr ? 1 : 0);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* section = QkGetString(args, 0);
  if (IniFile* ini = ForReading()) RValue_SetReal(&result, ini->FindSection(section) != nullptr ? 1 : 0);
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const char* section = QkGetString(args, 0);
  const char* key = QkGetString(args, 1);
  // The change is made in memory and reaches a named file when the INI is rendered.
  if (IniFile* ini = ForChanging()) ini->DeleteKey(section, key);
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const char* section = QkGetString(args, 0);
  if (IniFile* ini = ForChanging()) ini->DeleteSection(section);
}

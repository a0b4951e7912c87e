// INI text from disk ("options.ini", ini_open_from_string) is outside input: parsing
// and re-rendering any bytes must stay inside the text and free what it made.
#include <cstdint>
#include <cstring>

#include "runtime/platform/ini_file.h"
#include "runtime/platform/memory_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The parser reads a terminated text.
  char* text = new char[size + 1];
  std::memcpy(text, data, size);
  text[size] = '\0';
  {
    IniFile file;
    if (file.InitFromText(text)) {
      file.ReadString("Linux", "DisplayName", "");
      file.ReadInt("Linux", "Debug", 0);
      file.ReadFloat("Linux", "Scale", 1.0f);
      char* rendered = file.GetText();
      MemoryManager::Free(rendered);
    }
  }
  delete[] text;
  return 0;
}

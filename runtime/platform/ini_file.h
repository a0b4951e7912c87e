// One INI file held in memory: sections with their keys and text values, written
// back in the order in which they were first seen or created.
#pragma once

#include <cstddef>
#include <map>
#include <string_view>

struct IniKey {
  char* name = nullptr;   // owned
  char* value = nullptr;  // owned, never null once stored
  int creation = 0;       // order within the section
};

struct IniSection {
  char* name = nullptr;  // owned
  int nextKeyNumber = 0;
  int creation = 0;      // order within the file
  // Keyed by byte-wise name; the views point at each key's own name.
  std::map<std::string_view, IniKey*> keys;
};

class IniFile {
 public:
  // An empty, unnamed file, filled by InitFromText.
  IniFile();
  // Opens a named file. load: read now (bundle only, or the save area when the file
  // is there, else the bundle); otherwise the parser reads it (save area first,
  // then bundle). A file that cannot be read is empty with its name kept, so that
  // a later write creates it; Loaded() tells which happened.
  IniFile(const char* name, bool load, bool bundle_only);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // Parses a text into an empty unnamed file (ini_open_from_string). False for a
  // named file or a null text.
  bool InitFromText(const char* text);

  IniSection* FindSection(const char* section) const;
  IniKey* FindValue(const char* section, const char* key) const;

  // The stored value (owned by the file) or the default.
  const char* ReadString(const char* section, const char* key, const char* default_value) const;
  int ReadInt(const char* section, const char* key, int default_value) const;
  float ReadFloat(const char* section, const char* key, float default_value) const;

  // Stores a copy of value ("" for null). Section "SYSTEM_COMMAND", key
  // "INI_FILE_FLUSH", value "NOW" writes the file instead. False for a null section
  // or key (the file is still marked changed).
  bool WriteString(const char* section, const char* key, const char* value);
  bool DeleteKey(const char* section, const char* key);
  bool DeleteSection(const char* section);

  // Renders the whole file as INI text in a new memory-manager block (the caller
  // frees it with MemoryManager::Free). A changed, named file is also written to
  // the save area; it stays marked changed when that write fails.
  char* GetText();

  bool Loaded() const { return m_loaded; }
  bool IsDirty() const { return m_dirty; }
  const char* GetFileName() const { return m_fileName; }

 private:
  bool Parse();
  bool ReadTextFromFiles(bool bundle_only);
  void FreeText();
  void SkipBlanks();
  IniSection* ReadSectionHeader(bool* is_new);
  bool ReadKey(IniSection* section);
  IniSection* CreateSection(const char* name, size_t length);
  void AddKey(IniSection* section, const char* name, size_t name_length, const char* value,
              size_t value_length);
  static void FreeSection(IniSection* section);

  char* m_fileName = nullptr;
  char* m_text = nullptr;  // only while parsing
  bool m_textFromEngineMemory = false;
  size_t m_textSize = 0;
  size_t m_position = 0;
  int m_line = 0;
  bool m_dirty = false;
  bool m_loaded = false;
  int m_nextSectionNumber = 0;
  std::map<std::string_view, IniSection*> m_sections;
};

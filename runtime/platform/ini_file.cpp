/*
 * Parses INI text into sorted maps of sections and keys, answers lookups and edits on them, and
 * renders them back to text. During a parse the header and key readers share one cursor,
 * m_position with m_line, over m_text, which is freed at the end because names and values have
 * been copied out. Map keys are views of the records' own name strings, so a name must stay
 * unchanged for as long as its entry exists. Edits only change memory and set m_dirty; GetText
 * does the writing, and the destructor does not, so changes are lost unless GetText or the flush
 * command runs first.
 */
#include "runtime/platform/ini_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/platform/engine_string.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"

namespace {

// Line ends count as blanks here, which lets SkipBlanks cross lines and lets name trimming remove
// them.
bool IsBlank(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool IsCommentStart(char c) {
  return c == ';' || c == '#';
}

// The copy belongs to the caller and is released with MemoryManager::Free. Later code measures it
// with strlen.
char* CopyBytes(const char* bytes, size_t length) { return EngineString_DupRange(bytes, length, __FILE__, __LINE__); }

char* CopyString(const char* text) {
  return CopyBytes(text, std::strlen(text));
}

// The maps iterate in byte-wise name order, so output order has to be rebuilt from the creation
// numbers. Gaps left by deleted or repeated entries do no harm, since only the relative order is
// used.
template <class Record>
std::vector<Record*> InCreationOrder(const std::map<std::string_view, Record*>& map) {
  std::vector<Record*> records;
  records.reserve(map.size());
  for (const auto& entry : map) records.push_back(entry.second);
  std::sort(records.begin(), records.end(),
            [](const Record* a, const Record* b) { return a->creation < b->creation; });
  return records;
}

}  // namespace

IniFile::IniFile() = default;

// When load is false, bundle_only has no effect: Parse finds no text and does its own read, save
// area first. A failed read leaves m_loaded false and the maps empty.
IniFile::IniFile(const char* name, bool load, bool bundle_only) {
  if (name != nullptr) m_fileName = CopyString(name);
  if (load && !ReadTextFromFiles(bundle_only)) return;
  m_loaded = Parse();
}

IniFile::~IniFile() {
  MemoryManager::Free(m_fileName);
  FreeText();
  for (auto& entry : m_sections) FreeSection(entry.second);
}

// Frees the record and its keys but does not touch m_sections. The caller either has erased the
// entry, never had one (a repeated header), or is destroying the whole map.
void IniFile::FreeSection(IniSection* section) {
  for (auto& entry : section->keys) {
    MemoryManager::Free(entry.second->name);
    MemoryManager::Free(entry.second->value);
    delete entry.second;
  }
  MemoryManager::Free(section->name);
  delete section;
}

// Leaves m_text null, which Parse takes as the signal to read from the files.
void IniFile::FreeText() {
  if (m_textFromEngineMemory) {
    MemoryManager::Free(m_text);
  } else {
    MemoryManager::Free(m_text);
  }
  m_text = nullptr;
  m_textFromEngineMemory = false;
  m_textSize = 0;
}

bool IniFile::ReadTextFromFiles(bool bundle_only) {
  if (m_fileName == nullptr) return false;
  size_t size = 0;
  char* text = nullptr;
  // The choice rests on existence alone: when the save copy is there but cannot be read, the
  // bundle is not tried and the read fails.
  if (!bundle_only && LoadSave_SaveFileExists(m_fileName)) {
    text = LoadSave_ReadSaveFile(m_fileName, &size);
  } else {
    text = LoadSave_ReadBundleFile(m_fileName, &size);
  }
  if (text == nullptr) return false;
  m_text = text;
  m_textFromEngineMemory = true;
  m_textSize = size;
  return true;
}

// Sections already held are kept, so a header in the new text that repeats one of them is dropped
// by Parse like any other repeat.
bool IniFile::InitFromText(const char* text) {
  if (text == nullptr || m_fileName != nullptr) return false;
  FreeText();
  m_text = CopyString(text);
  if (m_text == nullptr) return false;
  m_textSize = std::strlen(text);
  m_loaded = Parse();
  return m_loaded;
}

// ---- parsing -------------------------------------------------------------------

// Passes blanks and comments. Only line feeds (and the end of a comment line) count
// lines: the count only tells whether a value starts on the line of its "=".
void IniFile::SkipBlanks() {
  while (m_position < m_textSize) {
    const char c = m_text[m_position];
    if (IsCommentStart(c)) {
      while (m_position < m_textSize && m_text[m_position] != '\n' && m_text[m_position] != '\r') {
        ++m_position;
      }
      // A comment ended by "\r\n" counts twice, here and again at the "\n". That is harmless,
      // because ReadKey only tests whether m_line changed.
      ++m_line;
      if (m_position < m_textSize) ++m_position;
    } else if (c == '\n') {
      ++m_line;
      ++m_position;
    } else if (IsBlank(c)) {
      ++m_position;
    } else {
      break;
    }
  }
}

IniSection* IniFile::CreateSection(const char* name, size_t length) {
  IniSection* section = new IniSection;
  section->name = CopyBytes(name, length);
  // A repeated header uses up a number too, which leaves a gap but keeps the order.
  section->creation = m_nextSectionNumber++;
  if (section->name == nullptr) {
    delete section;
    return nullptr;
  }
  return section;
}

// Returns the section a header names (null when there is none left); *is_new is
// false for a repeated name, whose throw-away record the caller frees.
IniSection* IniFile::ReadSectionHeader(bool* is_new) {
  SkipBlanks();
  const char* begin = m_text + m_position;
  const char* end = m_text + m_textSize;
  // Searches forward from the cursor, so keys placed before the first header are passed over: in
  // "a=1\n[main]\nb=2" only b is stored.
  const char* open = static_cast<const char*>(std::memchr(begin, '[', end - begin));
  if (open == nullptr) {
    // Moving the cursor to the end makes sure nothing more is read once no complete header is
    // left.
    m_position = m_textSize;
    return nullptr;
  }
  const char* close = static_cast<const char*>(std::memchr(open + 1, ']', end - open - 1));
  if (close == nullptr) {
    m_position = m_textSize;
    return nullptr;
  }
  m_position = static_cast<size_t>(close + 1 - m_text);
  // The name is taken exactly as it stands between the brackets, so "[ a ]" is stored as " a " and
  // must be looked up with its spaces.
  IniSection* section = CreateSection(open + 1, static_cast<size_t>(close - open - 1));
  if (section == nullptr) return nullptr;
  *is_new = m_sections.emplace(std::string_view(section->name), section).second;
  return section;
}

void IniFile::AddKey(IniSection* section, const char* name, size_t name_length, const char* value,
                     size_t value_length) {
  // Until emplace succeeds the key is owned here. The null tests come first so that no view is
  // built from a null name.
  IniKey* key = new IniKey;
  key->name = CopyBytes(name, name_length);
  key->value = CopyBytes(value, value_length);
  if (key->name == nullptr || key->value == nullptr ||
      !section->keys.emplace(std::string_view(key->name), key).second) {
    // A repeated name keeps its first value.
    MemoryManager::Free(key->name);
    MemoryManager::Free(key->value);
    delete key;
    return;
  }
  // Numbered only once stored, so rejected repeats take no number.
  key->creation = section->nextKeyNumber++;
}

// Reads one "name = value" into the section. False when no key was stored.
bool IniFile::ReadKey(IniSection* section) {
  SkipBlanks();
  if (m_position >= m_textSize || m_text[m_position] == '[') return false;

  // The name runs to the next "=", line ends included.
  const size_t name_start = m_position;
  const char* equals = static_cast<const char*>(
      std::memchr(m_text + name_start, '=', m_textSize - name_start));
  if (equals == nullptr) {
    m_position = m_textSize;
    return false;
  }
  // Trims from the right only, as SkipBlanks has already put name_start on a non-blank. "speed
  // ;=5" gives the name "speed".
  size_t name_end = static_cast<size_t>(equals - m_text);
  while (name_end > name_start &&
         (IsBlank(m_text[name_end - 1]) || IsCommentStart(m_text[name_end - 1]))) {
    --name_end;
  }

  m_position = static_cast<size_t>(equals - m_text) + 1;
  // With "a=\nb=2", skipping after the first "=" crosses the line feed and m_line goes from 0 to
  // 1. The key a is then not stored, and the cursor rests on b for the next call. A value starting
  // with ";" or "#" is skipped as a comment in the same way unless it is quoted.
  const int line_before = m_line;
  SkipBlanks();
  if (m_line != line_before) return false;  // no value on the line of the "="

  size_t value_start;
  size_t value_end;
  // At the end of the text the '\0' selects the unquoted branch, which yields an empty value.
  const char quote = m_position < m_textSize ? m_text[m_position] : '\0';
  if (quote == '"' || quote == '\'') {
    // Inside quotes, blanks and comment characters are kept. The value ends at the matching quote
    // or, failing that, at the line end.
    value_start = ++m_position;
    while (m_position < m_textSize && m_text[m_position] != quote && m_text[m_position] != '\n' &&
           m_text[m_position] != '\r') {
      ++m_position;
    }
    value_end = m_position;
    // Whatever follows the closing quote on its line is ignored: k="a" junk stores a. Without this
    // skip, the rest would become the start of the next key's name.
    if (m_position < m_textSize && m_text[m_position] == quote) {
      while (m_position < m_textSize && m_text[m_position] != '\n' && m_text[m_position] != '\r') {
        ++m_position;
      }
    }
  } else {
    // Unquoted text stops at a comment character and then loses its trailing spaces and tabs, so
    // "k=1 ; note" stores "1".
    value_start = m_position;
    while (m_position < m_textSize) {
      const char c = m_text[m_position];
      if (c == '\n' || c == '\r' || IsCommentStart(c)) break;
      ++m_position;
    }
    value_end = m_position;
    while (value_end > value_start && (m_text[value_end - 1] == ' ' || m_text[value_end - 1] == '\t')) {
      --value_end;
    }
  }

  if (section != nullptr) {
    AddKey(section, m_text + name_start, name_end - name_start, m_text + value_start,
           value_end - value_start);
  }
  // Also true when AddKey rejected a repeated name; Parse only needs to know that an entry was
  // consumed.
  return true;
}

bool IniFile::Parse() {
  if (m_text == nullptr && !ReadTextFromFiles(false)) return false;

  m_position = 0;
  m_line = 0;
  // Steps over a UTF-8 byte order mark. The size test keeps the three-byte compare within the
  // text.
  if (m_textSize > 2 && std::memcmp(m_text, "\xEF\xBB\xBF", 3) == 0) m_position = 3;

  // Keys under a repeated header go into a record that is dropped afterwards.
  IniSection* dropped = nullptr;
  bool is_new = true;
  IniSection* current = ReadSectionHeader(&is_new);
  if (current != nullptr && !is_new) dropped = current;

  // Terminates because ReadKey returns false without moving only at a "[" or at the end. At a "["
  // the header reader advances or ends the loop, and after a key without a value the cursor has
  // already moved on.
  while (current != nullptr && m_position < m_textSize) {
    if (ReadKey(current)) continue;
    if (m_position < m_textSize && m_text[m_position] == '[') {
      // The previous repeated section has received its last key by now, and no map refers to it.
      if (dropped != nullptr) FreeSection(dropped);
      dropped = nullptr;
      current = ReadSectionHeader(&is_new);
      if (current != nullptr && !is_new) dropped = current;
    }
  }
  if (dropped != nullptr) FreeSection(dropped);

  FreeText();
  return true;
}

// ---- reading ---------------------------------------------------------------------

IniSection* IniFile::FindSection(const char* section) const {
  if (section == nullptr) return nullptr;
  const auto found = m_sections.find(std::string_view(section));
  return found == m_sections.end() ? nullptr : found->second;
}

IniKey* IniFile::FindValue(const char* section, const char* key) const {
  const IniSection* record = FindSection(section);
  if (record == nullptr || key == nullptr) return nullptr;
  const auto found = record->keys.find(std::string_view(key));
  return found == record->keys.end() ? nullptr : found->second;
}

// The returned pointer stays valid until this key is written again or deleted, its section is
// deleted, or the file is destroyed.
const char* IniFile::ReadString(const char* section, const char* key, const char* default_value) const {
  const IniKey* record = FindValue(section, key);
  return record != nullptr ? record->value : default_value;
}

// The default covers a missing key only. A stored value goes through atoi, so "12abc" gives 12 and
// "abc" gives 0.
int IniFile::ReadInt(const char* section, const char* key, int default_value) const {
  const IniKey* record = FindValue(section, key);
  return record != nullptr ? std::atoi(record->value) : default_value;
}

float IniFile::ReadFloat(const char* section, const char* key, float default_value) const {
  const IniKey* record = FindValue(section, key);
  return record != nullptr ? static_cast<float>(std::atof(record->value)) : default_value;
}

// ---- changing ----------------------------------------------------------------------

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
  // Set before the command test, so a flush writes a named file even if nothing had changed.
  m_dirty = true;
  if (section != nullptr && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
    if (key != nullptr && value != nullptr && std::strcmp(key, "INI_FILE_FLUSH") == 0 &&
        std::strcmp(value, "NOW") == 0) {
      // Called for its write to the save area; the rendered text itself is not needed.
      MemoryManager::Free(GetText());
    }
    return true;
  }
  if (section == nullptr || key == nullptr) return false;

  // Copied before the old value is freed, so a caller may pass a pointer that ReadString returned
  // for this same key.
  char* copy = CopyString(value != nullptr ? value : "");
  if (copy == nullptr) return false;

  IniKey* record = FindValue(section, key);
  if (record == nullptr) {
    IniSection* owner = FindSection(section);
    if (owner == nullptr) {
      owner = CreateSection(section, std::strlen(section));
      if (owner == nullptr) {
        MemoryManager::Free(copy);
        return false;
      }
      m_sections.emplace(std::string_view(owner->name), owner);
    }
    record = new IniKey;
    record->name = CopyString(key);
    if (record->name == nullptr) {
      delete record;
      MemoryManager::Free(copy);
      return false;
    }
    record->creation = owner->nextKeyNumber++;
    owner->keys.emplace(std::string_view(record->name), record);
  }
  MemoryManager::Free(record->value);
  record->value = copy;
  return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
  IniSection* owner = FindSection(section);
  if (owner == nullptr || key == nullptr) return false;
  const auto found = owner->keys.find(std::string_view(key));
  if (found == owner->keys.end()) return false;
  IniKey* record = found->second;
  // The entry leaves the map before its name is freed, since the map key is a view of that name.
  owner->keys.erase(found);
  MemoryManager::Free(record->name);
  MemoryManager::Free(record->value);
  delete record;
  m_dirty = true;
  return true;
}

bool IniFile::DeleteSection(const char* section) {
  if (section == nullptr) return false;
  const auto found = m_sections.find(std::string_view(section));
  if (found == m_sections.end()) return false;
  IniSection* record = found->second;
  m_sections.erase(found);
  FreeSection(record);
  m_dirty = true;
  return true;
}

// ---- rendering ---------------------------------------------------------------------

char* IniFile::GetText() {
  const std::vector<IniSection*> sections = InCreationOrder(m_sections);
  size_t total = 0;
  for (const IniSection* section : sections) {
    // Four bytes for "[", "]" and "\r\n"; the five per key below are "=", two quotes and "\r\n".
    // Section "a" with k="v" comes to 5 + 7 = 12. These counts must match the appends below, which
    // do no bounds check.
    total += std::strlen(section->name) + 4;
    for (const auto& entry : section->keys) {
      total += std::strlen(entry.second->name) + std::strlen(entry.second->value) + 5;
    }
  }

  // The extra byte holds the terminator, which is not part of the total written to the save file.
  char* text = static_cast<char*>(MemoryManager::Alloc(total + 1, __FILE__, __LINE__, false));
  if (text == nullptr) return nullptr;
  char* out = text;
  auto append = [&out](const char* bytes, size_t length) {
    std::memcpy(out, bytes, length);
    out += length;
  };
  for (const IniSection* section : sections) {
    append("[", 1);
    append(section->name, std::strlen(section->name));
    append("]\r\n", 3);
    for (const IniKey* key : InCreationOrder(section->keys)) {
      // Double quotes as a rule; a value that holds a double quote but no single
      // one is put between single quotes, so that it reads back whole.
      const bool single = std::strchr(key->value, '"') != nullptr && std::strchr(key->value, '\'') == nullptr;
      const char* quote = single ? "'" : "\"";
      append(key->name, std::strlen(key->name));
      append("=", 1);
      append(quote, 1);
      append(key->value, std::strlen(key->value));
      append(quote, 1);
      append("\r\n", 2);
    }
  }

  // The mark is cleared only after a successful write, so a later GetText tries again. An unnamed
  // file is never written and stays marked.
  if (m_dirty && m_fileName != nullptr && LoadSave_WriteSaveFile(m_fileName, text, total)) {
    m_dirty = false;
  }
  *out = '\0';
  return text;
}

/*
 * Gives the file builtins stdio-like access to files held in memory. LoadSave_FOpen fills a record
 * with the file's bytes, the read, write and seek functions share its position, and
 * LoadSave_FClose stores the bytes and frees the record. Changes therefore reach the save area
 * only on close. Pattern search and a whole-file load with a callback stand beside this and use no
 * record.
 */
#include "runtime/input/loadsave_file.h"

#include <glob.h>
#include <iconv.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/path_rules.h"
#include "runtime/script/string_helpers.h"

LoadSaveFile* LoadSave_FOpen(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) return nullptr;
  const bool text = std::strchr(mode, 't') != nullptr;
  const bool read = std::strchr(mode, 'r') != nullptr;
  const bool write = std::strchr(mode, 'w') != nullptr;
  const bool append = std::strchr(mode, 'a') != nullptr;
  const bool plus = std::strchr(mode, '+') != nullptr;
  char* bytes = nullptr;
  size_t size = 0;
  if (read || append) {
    bytes = LoadSave_ReadBundleFile(name, &size);
    if (bytes == nullptr) bytes = LoadSave_ReadSaveFile(name, &size);
  }
  // A missing file is an error only for plain reading: "r" gives null, while "r+" and "a" go on
  // with an empty file.
  if (bytes == nullptr && !(append || plus || write)) return nullptr;
  auto* file = new LoadSaveFile;
  file->textMode = text;
  // Only 'r' and 'a' read, so "w" (without 'r') always starts empty.
  if (bytes != nullptr) {
    file->data.assign(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + size);
    // Only the position skips the mark. The bytes stay in data, so they count in the length and
    // are written back on close.
    if (text && size >= 3 && file->data[0] == 0xEF && file->data[1] == 0xBB && file->data[2] == 0xBF) {
      file->position = 3;
    }
    // Must follow the mark check, whose position it replaces. It sets only the starting point:
    // after a seek, writes land at the new position.
    if (append) file->position = file->data.size();
  }
  if (bytes != nullptr) MemoryManager::Free(bytes);
  if (append || plus || write) {
    file->writable = true;
    file->name = Memory_StrDup(name);
  }
  return file;
}

// A writable file is stored even when nothing was written to it. The record is gone after this
// call, whether or not saving succeeded.
bool LoadSave_FClose(LoadSaveFile* file) {
  if (file == nullptr) return false;
  bool saved = false;
  if (file->writable && file->name != nullptr) {
    saved = LoadSave_WriteSaveFile(file->name, file->data.data(), file->data.size());
  }
  MemoryManager::Free(file->name);
  delete file;
  return saved;
}

size_t LoadSave_FRead(void* destination, size_t size, size_t count, LoadSaveFile* file) {
  // Rejecting a position at or past the end also keeps the subtraction below from wrapping around.
  if (file == nullptr || size == 0 || file->position >= file->data.size()) return 0;
  // Only whole items are read. With 10 bytes left, size 4 and count 5, two items are copied, the
  // position moves by 8 and 2 bytes stay unread.
  const size_t available = (file->data.size() - file->position) / size;
  const size_t n = count < available ? count : available;
  std::memcpy(destination, file->data.data() + file->position, n * size);
  file->position += n * size;
  return n;
}

size_t LoadSave_FWrite(const void* source, size_t size, size_t count, LoadSaveFile* file) {
  if (file == nullptr || size == 0 || count == 0) return 0;
  // Dividing instead of multiplying keeps size * count from overflowing before it has been
  // checked.
  if (count > kLoadSaveFileMaxBytes / size) return 0;
  const size_t bytes = size * count;
  // Both halves are needed: the first finds an end past the limit, the second still allows
  // overwriting inside a file that was already longer when read.
  if (file->position > kLoadSaveFileMaxBytes - bytes && file->position + bytes > file->data.size()) return 0;
  const size_t end = file->position + bytes;
  // After a seek past the end, resize fills the gap with zero bytes.
  if (end > file->data.size()) file->data.resize(end);
  std::memcpy(file->data.data() + file->position, source, bytes);
  file->position = end;
  return count;
}

size_t LoadSave_FTell(const LoadSaveFile* file) { return file != nullptr ? file->position : 0; }

size_t LoadSave_FSeek(LoadSaveFile* file, int64_t offset, int whence) {
  if (file == nullptr) return 0;
  int64_t base;
  switch (whence) {
    case 0: base = 0; break;
    case 1: base = int64_t(file->position); break;
    case 2: base = int64_t(file->data.size()); break;
    default: return file->position;
  }
  const int64_t target = base + offset;
  // A target before the start becomes 0, but one past the end is kept: with 10 bytes, whence 2 and
  // offset -4 give 6, offset 5 gives 15.
  file->position = target < 0 ? 0 : size_t(target);
  return file->position;
}

// Depends on the position alone, so it is true as soon as the last byte is consumed, without a
// failed read first. Null counts as ended, which stops read loops.
bool LoadSave_FEof(const LoadSaveFile* file) { return file == nullptr || file->position >= file->data.size(); }

bool LoadSave_FEol(const LoadSaveFile* file) {
  if (LoadSave_FEof(file)) return true;
  const uint8_t c = file->data[file->position];
  return c == '\r' || c == '\n';
}

int LoadSave_FGetc(LoadSaveFile* file) {
  if (file == nullptr) return -1;
  if (file->position >= file->data.size()) {
    ++file->position;
    return -1;
  }
  // The byte is read as signed, so values from 0x80 come back negative: 0xE9 gives -23.
  return static_cast<signed char>(file->data[file->position++]);
}

// With "12.5abc 7" the word is "12.5abc": 12.5 is returned and the position stops at 'a'. The next
// call parses nothing, gives 0 and stays there.
double LoadSave_FReadReal(LoadSaveFile* file) {
  if (file == nullptr) return 0;
  const size_t size = file->data.size();
  while (file->position < size && std::isspace(file->data[file->position])) ++file->position;
  if (file->position >= size) return 0;
  // A terminated copy of the next word, so strtod never reads past the file (and a
  // long file is not copied once per number).
  size_t end = file->position;
  while (end < size && end - file->position < 4096 && !std::isspace(file->data[end])) ++end;
  std::string rest(reinterpret_cast<const char*>(file->data.data()) + file->position, end - file->position);
  // strtod takes its decimal separator from the locale, so "1.5" could stop at 1. uselocale
  // switches the calling thread only.
  locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  locale_t previous = c != nullptr ? uselocale(c) : nullptr;
  char* parsed = nullptr;
  const double value = std::strtod(rest.c_str(), &parsed);
  if (c != nullptr) {
    // The earlier locale must be back in use before the temporary one is freed.
    uselocale(previous);
    freelocale(c);
  }
  file->position += size_t(parsed - rest.c_str());
  return value;
}

size_t LoadSave_FWriteText(LoadSaveFile* file, const char* text) {
  if (file == nullptr || text == nullptr) return 0;
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    // "a\nb\r\n" becomes "a\r\nb\r\n", so 6 is returned for 5 characters. The look back stays
    // within this text: a CR that ended the previous call is not seen.
    if (*p == '\n' && (p == text || p[-1] != '\r')) out += '\r';
    out += *p;
  }
  return LoadSave_FWrite(out.data(), 1, out.size(), file);
}

// Save-area matches come first, and a name found by both patterns is added twice.
void FileFind_AddMatches(const char* savePattern, const char* bundlePattern, void (*add)(const char* name)) {
  const char* lang = std::getenv("LANG");
  const char* dot = lang != nullptr ? std::strchr(lang, '.') : nullptr;
  // "de_DE.ISO-8859-1" gives "ISO-8859-1"; "C", which has no dot, gives "UTF-8".
  const std::string charset = dot != nullptr && dot[1] != '\0' ? dot + 1 : "UTF-8";
  iconv_t conversion = iconv_open("UTF-8", charset.c_str());
  for (const char* pattern : {savePattern, bundlePattern}) {
    if (pattern == nullptr || pattern[0] == '\0') continue;
    glob_t found;
    if (glob(pattern, 0, nullptr, &found) == 0) {
      for (size_t i = 0; i < found.gl_pathc; ++i) {
        // A mask such as ".?" matches the ".." entry: nothing beyond the save area
        // or the bundle is listed.
        if (Path_HasParentReference(found.gl_pathv[i])) continue;
        const char* slash = std::strrchr(found.gl_pathv[i], '/');
        const char* name = slash != nullptr ? slash + 1 : found.gl_pathv[i];
        char converted[8192];
        if (conversion != iconv_t(-1)) {
          char* in = const_cast<char*>(name);
          size_t inLeft = std::strlen(name);
          char* out = converted;
          size_t outLeft = sizeof converted - 1;
          // Resets the converter, since a name that failed halfway could leave state behind for
          // the next.
          iconv(conversion, nullptr, nullptr, nullptr, nullptr);
          // If conversion fails, name still points at the original bytes and is added unconverted.
          if (iconv(conversion, &in, &inLeft, &out, &outLeft) != size_t(-1)) {
            *out = '\0';
            name = converted;
          }
        }
        // The name lives in a loop buffer or in glob's result, so add must copy what it wants to
        // keep.
        add(name);
      }
    }
    globfree(&found);
  }
  if (conversion != iconv_t(-1)) iconv_close(conversion);
}

// Looks in the bundle only, without the save-area fallback of LoadSave_FOpen. A missing file still
// returns true.
bool LoadSave_LoadFileAsync(const char* name, void (*callback)(char* data, size_t size, void* userData),
                            void* userData) {
  if (name == nullptr || callback == nullptr) return false;
  size_t size = 0;
  char* data = LoadSave_ReadBundleFile(name, &size);
  callback(data, data != nullptr ? size : 0, userData);
  return true;
}

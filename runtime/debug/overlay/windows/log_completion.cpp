// Completion of the log window's command line: names containing the word
// before the cursor, from the builtins, the builtin variables, the object
// types and the game's strings.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "runtime/debug/overlay/windows/log_window.h"
#include "runtime/platform/game_file.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/object_def.h"

namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A game string worth offering: no blank, carriage return, line feed or "@".
bool Offerable(const char* text) {
  for (const char* c = text; *c != '\0'; ++c)
    if (*c == ' ' || *c == '\r' || *c == '\n' || *c == '@') return false;
  return true;
}

}  // namespace

void KwLogWindow::Search(const char* line, int32_t cursor) {
  // The word runs from the last blank before the cursor (the blank included)
  // or from the line's start.
  int32_t start = cursor;
  while (start > 0 && !IsBlank(line[start - 1])) --start;
  if (start > 0) --start;
  const int32_t length = cursor - start;
  if (length < 2 || length == lastWordLength) return;
  lastWordLength = length;
  char word[1024];
  std::memcpy(word, line + start, size_t(length));
  word[length] = '\0';
  candidates.clear();
  const auto contains = [&](const char* name) { return name != nullptr && std::strstr(name, word) != nullptr; };
  for (int32_t i = 0; i < Function_Count(); ++i) {
    const char* name = nullptr;
    Function_GetBuiltin(i, &name, nullptr, nullptr);
    if (name == nullptr || name[0] == '@' || (name[0] != '\0' && name[1] == '@')) continue;
    if (contains(name)) candidates.push_back(name);
  }
  for (int32_t i = 0; i < g_BuiltinVariableCount; ++i)
    if (contains(g_BuiltinVariables[i].name)) candidates.push_back(g_BuiltinVariables[i].name);
  std::vector<int32_t> objects;
  Object_GetIndices(objects);
  std::sort(objects.begin(), objects.end());
  for (int32_t index : objects) {
    const char* name = Object_GetName(index);
    if (contains(name)) candidates.push_back(name);
  }
  for (int32_t i = 0; i < g_GameData.stringCount; ++i) {
    const char* text = GameData_GetString(i);
    if (!contains(text) || !Offerable(text)) continue;
    bool listed = false;
    for (const char* c : candidates) listed = listed || std::strcmp(c, text) == 0;
    if (!listed) candidates.push_back(text);
  }
  // Those starting with the word first; shorter first; then in byte order.
  std::sort(candidates.begin(), candidates.end(), [&](const char* a, const char* b) {
    const bool aStarts = std::strncmp(a, word, size_t(length)) == 0;
    const bool bStarts = std::strncmp(b, word, size_t(length)) == 0;
    if (aStarts != bStarts) return aStarts;
    const size_t aLength = std::strlen(a), bLength = std::strlen(b);
    if (aLength != bLength) return aLength < bLength;
    return std::strcmp(a, b) < 0;
  });
  if (candidates.empty()) return;
  popupOpen = true;
  highlighted = 0;
  refocus = true;
}

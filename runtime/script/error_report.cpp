/*
 * Turns a script error message into a full report, then either throws it as a script exception or
 * shows it and stops the game. Code_ReportError gathers the position from the interpreter frame
 * and the call stack, builds the text in a TErrStreamConsole, and throws when the variable tables
 * are ready on the main thread. Otherwise it passes the text to Code_ShowError, which may open
 * Code_ErrorDialog and then sets the abort state. Source positions are counted in code points, not
 * bytes, and are resolved through line tables built on the first lookup of a source and kept for
 * later ones.
 */
#include "runtime/script/error_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/audio/audio.h"
#include "runtime/debug/debugger_link_status.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/thread.h"
#include "runtime/script/error_context.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/code_error.h"
#include "runtime/script/exception.h"
#include "runtime/platform/runtime_hash_map.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/vm_frame.h"
#include "runtime/value/instance.h"
#include "runtime/value/ref_string.h"

// The text is null or a memory-manager block owned by the form: Code_ErrorDialog frees it before
// putting in the next one.
ErrorForm g_ErrorForm = {nullptr, false};

namespace {

constexpr const char* kTag = "Files/Code/VM_Exec";
constexpr uint32_t kStreamCapacity = 102400;
constexpr size_t kReportSize = 32768;

// Single static scratch buffer of the error stream (main thread only).
char g_StreamScratch[16384];

// The run of decimal digits ending a name ("kwl_Object_o_Step_0_12" -> 12).
int TrailingNumber(const char* name) {
  const size_t length = std::strlen(name);
  size_t start = length;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  if (start == length) return 0;
  int value = 0;
  // Stops after nine significant digits, so the value is at most 999999999 and fits an int;
  // further digits are dropped.
  for (size_t i = start; i < length && value < 100000000; ++i) value = value * 10 + (name[i] - '0');
  return value;
}

// ---- line tables of interpreted code ----

struct LineEntry {
  // With "a\nb" the second line starts at 1, the index of the line feed, not at 2.
  int32_t start;  // character index of the line feed ending the previous line (0 first)
  int32_t line;
  char* file;     // memory-manager copy or null
};

struct LineTable {
  LineEntry* entries;
  int32_t count;
};

RuntimeHashMap* g_LineTables = nullptr;

// Decodes one UTF-8 code point starting at p; returns the byte length (1 for bad bytes).
int Utf8Length(const unsigned char* p) {
  if (p[0] < 0x80) return 1;
  int n = (p[0] >= 0xF0) ? 4 : (p[0] >= 0xE0) ? 3 : (p[0] >= 0xC0) ? 2 : 1;
  // A terminating zero is not a continuation byte, so a sequence cut off by the end of the text
  // counts as one byte and the walk cannot step over the terminator.
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 1;
  }
  return n;
}

// A "#line <file> <N>" directive at p (the start of a line's text): the file name
// copy and N.
bool ParseDirective(const char* p, char** file, int32_t* number) {
  if (std::strncmp(p, "#line ", 6) != 0) return false;
  p += 6;
  const char* nameStart = p;
  while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
  const size_t nameLength = size_t(p - nameStart);
  while (*p == ' ' || *p == '\t') ++p;
  int32_t n = 0;
  while (*p >= '0' && *p <= '9' && n < 100000000) n = n * 10 + (*p++ - '0');
  // If the copy fails the directive still counts: the line number changes and the file name
  // becomes null.
  auto* copy = static_cast<char*>(MemoryManager::Alloc(nameLength + 1, kTag, __LINE__, false));
  if (copy != nullptr) {
    std::memcpy(copy, nameStart, nameLength);
    copy[nameLength] = '\0';
  }
  *file = copy;
  *number = n;
  return true;
}

LineTable* BuildLineTable(const char* source) {
  std::vector<LineEntry> entries;
  int32_t line = 1;
  char* file = nullptr;
  int32_t chars = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(source);
  auto startLine = [&](int32_t start, const char* text) {
    char* directiveFile = nullptr;
    int32_t number = 0;
    if (ParseDirective(text, &directiveFile, &number)) {
      // Later lines share this one copy until another directive replaces it, so an entry's file
      // must not be freed on its own.
      file = directiveFile;
      line = number;
    }
    entries.push_back({start, line, file});
  };
  startLine(0, source);
  while (*p != '\0') {
    if (*p == '\n') {
      // Counted up before startLine, so that a directive on the new line can override the number.
      ++line;
      startLine(chars, reinterpret_cast<const char*>(p + 1));
      ++p;
      ++chars;
      continue;
    }
    p += Utf8Length(p);
    ++chars;
  }
  entries.push_back({chars + 1, line, file});  // closing entry
  auto* table = static_cast<LineTable*>(MemoryManager::Alloc(sizeof(LineTable), kTag, __LINE__, false));
  if (table == nullptr) return nullptr;
  table->count = int32_t(entries.size());
  table->entries =
      static_cast<LineEntry*>(MemoryManager::Alloc(sizeof(LineEntry) * entries.size(), kTag, __LINE__, false));
  if (table->entries == nullptr) {
    MemoryManager::Free(table);
    return nullptr;
  }
  std::memcpy(table->entries, entries.data(), sizeof(LineEntry) * entries.size());
  return table;
}

}  // namespace

// ---- TErrStreamConsole ----

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kStreamCapacity),
      m_text(static_cast<char*>(MemoryManager::Alloc(kStreamCapacity, kTag, __LINE__, false))) {
  if (m_text != nullptr) m_text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager::Free(m_text); }

void TErrStreamConsole::Output(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(g_StreamScratch, sizeof g_StreamScratch, format, args);
  va_end(args);
  if (n < 0 || m_text == nullptr) return;
  // vsnprintf returns the length the full text would have had, so a longer text is cut to the
  // 16383 bytes the scratch buffer really holds.
  const size_t added = size_t(n) < sizeof g_StreamScratch ? size_t(n) : sizeof g_StreamScratch - 1;
  const size_t length = std::strlen(m_text);
  if (length + added + 2 >= m_capacity) {
    // With capacity 102400, length 102000 and 500 bytes to add, 102502 exceeds the limit and the
    // buffer grows to 102400 + 500 + 1024 = 103924.
    const uint32_t capacity = m_capacity + uint32_t(added) + 1024;
    void* grown = MemoryManager::ReAlloc(m_text, capacity, kTag, __LINE__, false);
    // The old buffer is still in m_text, so the text so far survives and only this piece is lost.
    if (grown == nullptr) return;
    m_text = static_cast<char*>(grown);
    m_capacity = capacity;
  }
  std::memcpy(m_text + length, g_StreamScratch, added);
  m_text[length + added] = '\0';
}

// ---- reports ----

void Code_ReportError(const char* message) {
  if (message == nullptr) message = "";
  VMExec* frame = VM_CurrentFrame();
  const CompiledFrame* top = CallStack_Top();

  // Line and script name of interpreted code.
  int32_t line = 0;
  char* lineFile = nullptr;
  bool debugInfo = false;
  int32_t position = 0;
  const char* source = nullptr;
  // Without a frame or debug info the line stays 0, and the report names the script without
  // quoting a source line.
  if (frame != nullptr && VM_FrameDebugInfo(frame, &position, &source) && source != nullptr) {
    debugInfo = VM_FindSourceLine(source, position, &line, &lineFile);
  }
  const char* frameScript = frame != nullptr ? VM_FrameScriptName(frame) : nullptr;
  // lineFile is this function's own copy and is released on both ways out; frameScript only
  // borrows it.
  if (lineFile != nullptr) frameScript = lineFile;

  // Only a file name from a line directive renames the action; the running
  // function's own name does not.
  int actionNumber = g_CurrentAction + 1;
  // A directive file "kwl_Object_o_Step_0_12" makes this action number 12; other names leave
  // g_CurrentAction + 1.
  if (lineFile != nullptr && std::strncmp(lineFile, "kwl_Object", 10) == 0) actionNumber = TrailingNumber(lineFile);
  const char* scriptName = top != nullptr ? top->name : nullptr;

  int32_t entryCount = 0;
  char** entries = CallStack_GetEntries(&entryCount);

  auto* header = static_cast<char*>(MemoryManager::Alloc(kReportSize, kTag, __LINE__, false));
  if (header != nullptr) {
    // For this type g_CurrentObjectIndex is read as a time line index and g_CurrentEventNumber as
    // the step, so the object name lookup of the last branch would not fit.
    if (g_CurrentEventType == 100000) {
      std::snprintf(header, kReportSize, "%sERROR in action number %d\nat time step%d of time line %s:\n%s", "",
                    actionNumber, g_CurrentEventNumber, TimeLine_GetName(g_CurrentObjectIndex), message);
    } else if (g_CurrentEventType == -2) {
      std::snprintf(header, kReportSize, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                    Room_Name(g_CurrentRoomIndex), message);
    } else {
      std::snprintf(header, kReportSize, "%sERROR in action number %d\nof %s for object %s:\n%s", "",
                    actionNumber, EventName_Get(g_CurrentEventType, g_CurrentEventNumber),
                    Object_GetName(g_CurrentObjectIndex), message);
    }
  }

  auto* stream = new TErrStreamConsole();
  // If the header could not be allocated, the bare message still gets through.
  stream->Output("%s\n", header != nullptr ? header : message);
  if (frame != nullptr) {
    // The top of the compiled call stack wins over the interpreter frame's script name, which in
    // turn may have come from a line directive.
    const char* name = scriptName != nullptr ? scriptName : (frameScript != nullptr ? frameScript : "");
    if (debugInfo) {
      char sourceLine[255];
      VM_CopySourceLine(source, position, sourceLine, sizeof sourceLine);
      stream->Output(" at %s (line %d) - %s\n", name, line, sourceLine);
    } else {
      stream->Output("at %s\n", name);
    }
  }
  MemoryManager::Free(header);

  // On this path the function does not return to its caller: the report travels in the exception,
  // and neither the dialog nor the abort state of Code_ShowError is touched here.
  if (Code_VariableTablesReady() && Thread_IsMainThread()) {
    const char* script = scriptName != nullptr ? scriptName : (frameScript != nullptr ? frameScript : "unknown");
    RValue error;
    RValue_SetUndefined(&error);
    // Reads the stream's text, so the stream can be deleted only afterwards, yet before the throw,
    // which skips the cleanup at the end.
    ScriptException_BuildValue(&error, message, stream->Text(), script, line, entries, entryCount);
    MemoryManager::Free(entries);
    MemoryManager::Free(lineFile);
    delete stream;
    throw QkKwLException(error);
  }

  Code_ShowError(stream->Text());
  for (int32_t i = 0; i < entryCount; ++i) MemoryManager::Free(entries[i]);
  MemoryManager::Free(entries);
  MemoryManager::Free(lineFile);
  delete stream;
}

void Code_ShowError(const char* text) {
  // Once an error has set the abort flag, later ones are dropped until the flag is cleared, so
  // g_ErrorLast keeps the first text.
  if (g_CodeErrorAbort) return;
  if (text == nullptr) text = "";
  if (!g_CommandLine.headless) {
    Graphics::BeforeModalDialog();
    if (!g_CommandLine.headless && g_CommandLine.errorDialog) Code_ErrorDialog(text);
  }
  IO_Clear();
  RValue last;
  RValue_SetString(&last, text);
  if (g_ErrorLast != nullptr) RefString_Release(g_ErrorLast);
  // The reference made for last passes to g_ErrorLast, which is why last is not freed here.
  g_ErrorLast = last.str;
  if (!g_CodeErrorSwallow) g_Console->Output("ERROR!!! :: %s\n", text);
  g_ErrorOccurred = true;
  g_CodeErrorAbort = true;
  // Replaces any room change that was pending.
  g_NewRoom = -400;
  Audio_Quit();
}

void Code_ErrorDialog(const char* text) {
  if (text == nullptr) text = "";
  Graphics::BeforeModalDialog();
  const size_t length = std::strlen(text);
  // Leaves room for each one-byte line break to become two bytes, plus the rule at the top; the
  // checks below cut whatever still does not fit.
  const size_t size = 2 * length + 256;
  auto* out = static_cast<char*>(MemoryManager::Alloc(size, kTag, __LINE__, false));
  auto* current = static_cast<char*>(MemoryManager::Alloc(size, kTag, __LINE__, false));
  // Leaves without a dialog; the form still holds its previous text.
  if (out == nullptr || current == nullptr) {
    MemoryManager::Free(out);
    MemoryManager::Free(current);
    return;
  }
  std::snprintf(out, size, "\r\n%s\r\n", "___________________________________________");
  size_t outLength = std::strlen(out);
  size_t currentLength = 0;
  auto flushLine = [&](bool withBreak) {
    current[currentLength] = '\0';
    const int n = std::snprintf(out + outLength, size - outLength, withBreak ? "%s%s\r\n" : "%s%s", "", current);
    // snprintf reports the uncut length, so outLength is held at the last byte of the buffer and
    // size - outLength cannot wrap below zero.
    if (n > 0) outLength += size_t(n) < size - outLength ? size_t(n) : size - outLength - 1;
    currentLength = 0;
  };
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      flushLine(true);
      // Takes CR LF as one break. Reading text[i + 1] is in bounds, since at the last character it
      // is the terminator.
      if (text[i + 1] == '\r' || text[i + 1] == '\n') ++i;
    } else if (c == '\t') {
      for (int k = 0; k < 7 && currentLength + 1 < size; ++k) current[currentLength++] = ' ';
    } else if (currentLength + 1 < size) {
      current[currentLength++] = c;
    }
  }
  // Text after the last break gets no line break of its own.
  if (currentLength > 0) flushLine(false);
  MemoryManager::Free(current);

  // The form keeps its text until the next error replaces it.
  MemoryManager::Free(const_cast<char*>(g_ErrorForm.text));
  g_ErrorForm.text = out;
  g_ErrorForm.allowIgnore = false;
  if (Debug_IsConnected()) {
    Debug_RunModalLoop(out);
  } else {
    ErrorForm_Show(&g_ErrorForm);
  }
}

// ---- line lookup of interpreted code ----

bool VM_FindSourceLine(const char* source, int32_t position, int32_t* line, char** fileName) {
  *fileName = nullptr;
  if (source == nullptr) return false;
  if (g_LineTables == nullptr) g_LineTables = RuntimeHashMap_Create(8, nullptr);
  LineTable* table = nullptr;
  if (g_LineTables != nullptr) {
    table = static_cast<LineTable*>(RuntimeHashMap_FindPtr(g_LineTables, source));
    // A build that failed earlier is tried again here, as only finished tables are stored.
    if (table == nullptr) {
      table = BuildLineTable(source);
      if (table != nullptr) RuntimeHashMap_InsertPtr(g_LineTables, source, table);
    }
  }
  if (table == nullptr || table->count < 2) return false;
  // Last entry whose start is at or before the position.
  int32_t lo = 0, hi = table->count - 1;
  while (lo < hi) {
    // Rounds up: with lo = 1 and hi = 2 a rounded-down mid would be 1, and lo = mid would loop
    // forever.
    const int32_t mid = (lo + hi + 1) / 2;
    if (table->entries[mid].start <= position) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  if (lo >= table->count - 1) lo = table->count - 2;  // at or past the end: the last line
  *line = table->entries[lo].line;
  // The caller gets its own copy to free, because the table keeps using the original.
  if (table->entries[lo].file != nullptr) *fileName = Memory_StrDup(table->entries[lo].file);
  return true;
}

void VM_CopySourceLine(const char* source, int32_t position, char* out, size_t size) {
  if (size == 0) return;
  if (source == nullptr) {
    std::snprintf(out, size, "%s", "<unknown source line>");
    return;
  }
  // Find the byte offset of the code point at position, then the start of its line.
  const auto* p = reinterpret_cast<const unsigned char*>(source);
  size_t offset = 0;
  // Positions count code points, so each step skips a whole UTF-8 sequence. A position past the
  // end stops at the terminator and yields the last line.
  for (int32_t c = 0; c < position && p[offset] != '\0'; ++c) offset += size_t(Utf8Length(p + offset));
  size_t start = offset;
  while (start > 0 && source[start - 1] != '\n') --start;
  size_t n = 0;
  while (source[start + n] != '\0' && source[start + n] != '\n' && source[start + n] != '\r' && n + 1 < size) ++n;
  // For "ab\ncd" and position 4 the offset is 4 and the line starts at 3, so "cd" is copied. n is
  // at most size - 1, which leaves room for the terminator.
  std::memcpy(out, source + start, n);
  out[n] = '\0';
}

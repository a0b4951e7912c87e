// Buffer files and received messages are outside input: a file loaded into a
// buffer of any kind, then read, peeked, poked, sought, filled, copied, hashed,
// encoded and decompressed with parameters taken from its own bytes, must never
// touch memory outside a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"

namespace {

void EnsureSaveArea() {
  static bool made = [] {
    static DummyConsole quiet;
    g_Console = &quiet;
    char pattern[] = "/tmp/orv_fuzz_buffer.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) std::abort();
    static std::string area = dir;
    LoadSave_SetSaveArea((area + "/").c_str());
    std::atexit([] { std::filesystem::remove_all(area); });
    return true;
  }();
  (void)made;
}

// Parameters drawn from the input, cycling through it.
struct Draw {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return size == 0 ? 0 : data[at++ % size]; }
  int32_t Small() { return int32_t(Byte()) - 32; }  // -32 .. 223
  int32_t Word() { return int32_t(int16_t(uint16_t(Byte()) | uint16_t(Byte()) << 8)); }
};

void Exercise(IBuffer* b, Draw& d) {
  RValue v;
  RValue_SetUndefined(&v);
  RValue number;
  RValue_SetReal(&number, d.Word());
  for (int op = 0; op < 48; ++op) {
    // Seeking a grow buffer to its end and writing doubles it, as scripts may do:
    // stop before the doubling reaches sizes that only measure the machine.
    if (b->size > (1u << 20)) break;
    const int32_t type = d.Byte() % 15;
    switch (d.Byte() % 12) {
      case 0: b->Read(type, &v); break;
      case 1: b->Peek(d.Word(), type, &v); break;
      case 2: b->Poke(d.Word(), type == BUFFER_STRING || type == BUFFER_TEXT ? BUFFER_U32 : type, &number); break;
      case 3: b->Write(type == BUFFER_STRING || type == BUFFER_TEXT ? BUFFER_U8 : type, &number); break;
      case 4: b->Seek(d.Byte() % 4, d.Word()); break;
      case 5: b->Fill(d.Small(), d.Word(), type == BUFFER_STRING || type == BUFFER_TEXT ? BUFFER_U16 : type, &number,
                      d.Small(), true); break;
      case 6: b->Resize(d.Byte() * 4); break;
      case 7: b->MD5(&v, d.Word(), d.Word()); break;
      case 8: b->CRC32(&v, d.Word(), d.Word()); break;
      case 9: b->Base64Encode(&v, d.Small(), d.Word()); break;
      case 10: {
        int32_t length = 0;
        MemoryManager::Free(b->Decompress(&length));
        break;
      }
      default: {
        uint8_t block[64];
        IBuffer::CopyFromMemory(b, block, 64, d.Small(), d.Small(), d.Word(), d.Byte() & 1, d.Byte() & 1, d.Byte() & 1);
        break;
      }
    }
  }
  RValue_Free(&v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureSaveArea();
  if (size < 2) return 0;
  const uint32_t kind = data[0] % 5;
  const int32_t alignment = 1 << (data[1] % 11);
  const uint8_t* file = data + 2;
  const size_t fileSize = size - 2;
  LoadSave_WriteSaveFile("in.bin", file, fileSize);
  // As buffer_load makes it, then into a buffer of the drawn kind.
  IBuffer* loaded = Buffer_NewEmpty();
  IBuffer* typed = Buffer_NewObject(int32_t(fileSize / 2), kind, alignment);
  if (loaded->LoadFile("in.bin", 0, -1, 0) && typed->LoadFile("in.bin", int32_t(fileSize / 3), -1, 1)) {
    Draw draw{file, fileSize};
    Exercise(loaded, draw);
    Exercise(typed, draw);
    const std::string text(reinterpret_cast<const char*>(file), fileSize);
    typed->Base64Decode(text.c_str(), 0, -1);
  }
  delete loaded;
  delete typed;
  return 0;
}

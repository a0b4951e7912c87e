// The bytecode of a code unit (VMBuffer), its in-memory builder (VMWriteBuffer)
// and the one-time preparation that makes it executable: a private copy of the
// code, one handler per instruction, the index from byte offset to instruction,
// and the verifier's typed stack shape at every reachable instruction. Buffers
// over the same code bytes share one prepared record. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct VMExec;
struct VMPrepared;

// Every opcode handler: (instruction word, stack pointer, address of the word
// after the instruction word, context) -> the new stack pointer.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx);

class VMBuffer {
 public:
  VMBuffer();
  // A buffer over code (not copied; freed with the buffer unless it lies in the
  // loaded game data or `owned` is false).
  VMBuffer(uint8_t* code, int32_t size, int32_t localsCount, int32_t argumentsAndFlags, bool owned = true);
  virtual ~VMBuffer();
  VMBuffer(const VMBuffer&) = delete;
  VMBuffer& operator=(const VMBuffer&) = delete;

  // Makes the buffer executable once (decoding, handler choice); no effect when
  // already prepared. False when memory ran out.
  bool Prepare();
  // Gives the prepared arrays back when this buffer made them.
  void FreePrepared();
  // Verifies the code reachable from a start offset (once per offset). False
  // with a message in the system's words when the code cannot run safely.
  bool VerifyEntry(int32_t startOffset, char* error, size_t errorSize);

  // Fields, in this order.
  int32_t m_size;                // bytecode bytes (a write buffer: its capacity)
  int32_t m_localsCount;
  int32_t m_argumentsAndFlags;   // low 13 bits argument count, top 3 flag bits
  uint8_t* m_code;
  VMHandler* m_handlers;         // one per instruction plus a spare; null until prepared
  int32_t* m_index;              // per code word: the instruction starting there, -1 for operand words
  VMPrepared* m_prepared;        // shared with buffers over the same code
  bool m_ownsCode;
};

class VMWriteBuffer : public VMBuffer {
 public:
  explicit VMWriteBuffer(int32_t capacity);
  ~VMWriteBuffer() override;

  // Doubles the capacity until n more bytes fit after the cursor.
  void Reserve(int32_t n);
  void EmitWords(int count, ...);
  void EmitDouble(double value);
  void EmitInt64(int64_t value);
  void EmitInt(int32_t value);
  void EmitBool(bool value);
  void EmitFloat(float value);
  int32_t Written() const { return int32_t(m_cursor - m_code); }

  uint8_t* m_cursor;
};

// Prepared records alive (tests check that shared code is prepared once).
int32_t VMBuffer_PreparedCount();

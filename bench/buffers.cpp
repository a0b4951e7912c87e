// Typed buffer writes and reads of network-message fields against packing the
// same fields with memcpy into a plain byte array, measured in the same run.
#include <cstring>
#include <vector>

#include "harness.h"
#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"

namespace {

// Writes the same batch of messages through the runtime's typed buffer and through bare memcpy,
// then reads both back, timing each of the four loops per field. The field table drives the typed
// side, while the memcpy side spells out the same types by hand, so the two lists must change
// together. Each read loop consumes the bytes its own side's write loop left behind, so the writes
// must run first.
constexpr int kMessages = 4096;

// One message as the game sends it: flag, id and six fields.
struct Field {
  int32_t type;
  double value;
};
// Packed sizes are 1, 1, 2, 2, 4, 4, 1 and 8 bytes, 23 in all, with no padding because the buffer
// is created with alignment 1.
const Field kMessage[] = {
    {BUFFER_U8, 1}, {BUFFER_U8, 42}, {BUFFER_U16, 1234}, {BUFFER_S16, -77},
    {BUFFER_F32, 12.5}, {BUFFER_S32, -100000}, {BUFFER_BOOL, 1}, {BUFFER_F64, 3.25},
};
constexpr int kFields = int(sizeof kMessage / sizeof kMessage[0]);

template <class T>
void Pack(uint8_t*& p, double v) {
  // The value must fit T, since converting an out-of-range double to an integer type is undefined.
  const T x = T(v);
  // memcpy works at any address: the double of the first message starts at byte 15, where a store
  // through a double pointer would be misaligned.
  std::memcpy(p, &x, sizeof x);
  p += sizeof x;
}

template <class T>
double Unpack(const uint8_t*& p) {
  T x;
  std::memcpy(&x, p, sizeof x);
  p += sizeof x;
  return double(x);
}

}  // namespace

int main() {
  // A batch takes 4,096 x 23 = 94,208 bytes, so the 64-byte start has to grow during the first
  // write pass.
  const int32_t index = Buffer_Create(64, BUFFER_GROW, 1);
  IBuffer* buffer = Buffer_Get(index);
  RValue values[kFields];
  for (int f = 0; f < kFields; ++f) RValue_SetReal(&values[f], kMessage[f].value);
  // Pack checks no bound, so the 32 bytes allowed per message must stay at or above the 23 packed.
  std::vector<uint8_t> plain(size_t(kMessages) * 32);
  const long ops = long(kMessages) * kFields;

  double ours = bench::ns_per_op(
      [&] {
        buffer->Seek(BUFFER_SEEK_START, 0);
        for (int m = 0; m < kMessages; ++m) {
          for (int f = 0; f < kFields; ++f) Buffer_WriteValue(index, kMessage[f].type, &values[f]);
        }
        bench::keep(buffer->position);
      },
      ops);
  double base = bench::ns_per_op(
      [&] {
        // The same values, read from the same place the typed writes read them.
        uint8_t* p = plain.data();
        for (int m = 0; m < kMessages; ++m) {
          Pack<uint8_t>(p, values[0].real);
          Pack<uint8_t>(p, values[1].real);
          Pack<uint16_t>(p, values[2].real);
          Pack<int16_t>(p, values[3].real);
          Pack<float>(p, values[4].real);
          Pack<int32_t>(p, values[5].real);
          Pack<uint8_t>(p, values[6].real);
          Pack<double>(p, values[7].real);
          bench::keep(p);
        }
        bench::keep(p);
      },
      ops);
  bench::report("typed buffer write (per field)", ours, "memcpy packing", base);

  RValue out;
  RValue_SetUndefined(&out);
  ours = bench::ns_per_op(
      [&] {
        buffer->Seek(BUFFER_SEEK_START, 0);
        double sum = 0;
        for (int m = 0; m < kMessages; ++m) {
          for (int f = 0; f < kFields; ++f) {
            buffer->Read(kMessage[f].type, &out);
            sum += out.kind == VALUE_REAL ? out.real : double(out.kind == VALUE_INT64 ? out.i64 : out.i32);
          }
        }
        bench::keep(sum);
      },
      ops);
  base = bench::ns_per_op(
      [&] {
        const uint8_t* p = plain.data();
        double sum = 0;
        for (int m = 0; m < kMessages; ++m) {
          sum += Unpack<uint8_t>(p) + Unpack<uint8_t>(p) + Unpack<uint16_t>(p) + Unpack<int16_t>(p);
          sum += Unpack<float>(p) + Unpack<int32_t>(p) + Unpack<uint8_t>(p) + Unpack<double>(p);
          bench::keep(sum);
        }
        bench::keep(sum);
      },
      ops);
  bench::report("typed buffer read (per field)", ours, "memcpy unpacking", base);
  Buffer_DeleteAll();
  return 0;
}

/*
 * Replaces the game's two packet scripts so that messages are kept instead of sent. Packet starts
 * a message in one shared buffer, the game appends its fields, and Send copies the bytes into the
 * record before the next message overwrites them.
 */
#include "script_double.h"

namespace gametest {

namespace {

using kwl::Call;
using kwl::kFn;
using kwl::Value;

Value s_buffer;

// cpacket_tcp(id, flag): the shared buffer rewound, the flag byte and the id byte.
RValue* Packet(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  kwl::Frame frame(__func__, self, other);
  if (s_buffer.kindOf() == VALUE_UNDEFINED) s_buffer = Call(kFn<"buffer_create">, 64, 1, 1);
  Call(kFn<"buffer_seek">, s_buffer, 0, 0);
  const bool flag = argc > 1 && RValue_ToBool(args[1]);
  Call(kFn<"buffer_write">, s_buffer, 1, flag ? 1 : 0);
  Call(kFn<"buffer_write">, s_buffer, 1, argc > 0 ? Value::Of(*args[0]) : Value());
  RValue_Assign(result, &s_buffer);
  return result;
}

RValue* Send(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  kwl::Frame frame(__func__, self, other);
  if (argc < 1) return result;
  const Value buffer = Value::Of(*args[0]);
  // The write position is the length: flag, id and one u16 give 4, and leftovers of a longer
  // earlier message are not read.
  const int length = Call(kFn<"buffer_tell">, buffer).integer();
  std::vector<int> bytes;
  for (int i = 0; i < length; ++i) bytes.push_back(Call(kFn<"buffer_peek">, buffer, i, 1).integer());
  Recorded().messages.push_back(bytes);
  Recorded().calls.push_back("message " + std::to_string(bytes.size() > 1 ? bytes[1] : -1));
  return result;
}

}  // namespace

NetRecord& Recorded() {
  static NetRecord record;
  return record;
}

MessageRecorder::MessageRecorder()
    : m_packet("kwl_Script_cpacket_tcp", &Packet), m_send("kwl_Script_send_server_tcp", &Send) {
  Recorded() = NetRecord();
}

MessageRecorder::~MessageRecorder() {
  // Undefined makes Packet create a new buffer for the next recorder.
  s_buffer = Value();
  Recorded() = NetRecord();
}

}  // namespace gametest

// The vertex builtins: building vertex formats (vertex_format_builtins.cpp),
// creating, filling, submitting and freezing vertex buffers
// (vertex_buffer_builtins.cpp, vertex_writer_builtins.cpp), and moving vertex
// data from byte buffers and other vertex buffers (vertex_transfer_builtins.cpp).
#pragma once

#include <cstdint>

#include "runtime/builtins/builtin_rows.h"
#include "runtime/value/rvalue.h"

constexpr int32_t kVertexBufferRefTag = 0x08000002;
constexpr int32_t kVertexFormatRefTag = 0x08000003;

BuiltinGroup VertexFormat_Builtins();
BuiltinGroup VertexBuffer_Builtins();
BuiltinGroup VertexWriter_Builtins();
BuiltinGroup VertexTransfer_Builtins();

// A vertex buffer or vertex format argument: the reference's index or a number.
int32_t VertexBuffer_Arg(const RValue* args, int index);
int32_t VertexFormat_Arg(const RValue* args, int index);

// The submit, freeze and query rows, and the "vertex_color" spelling, which the
// registrar places after the writers.
BuiltinGroup VertexBuffer_SubmitBuiltins();
BuiltinGroup VertexWriter_AliasBuiltins();
// Release mode: the writers, vertex_submit, vertex_submit_ext and vertex_freeze
// without their checks (off) or with them (on, as registered).
void VertexBuffer_SetValidation(bool on);
// The writers' part of it.
void VertexWriter_SetValidation(bool on);

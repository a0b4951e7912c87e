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

// Compiled code's forms over a buffer slot and plain numbers. Begin and end
// make the builtins' checks and raise their errors; the writers are the fast
// writers, and do nothing for a slot outside the table, frozen or not begun.
void VertexBuffer_Begin(int32_t slot, int32_t formatHandle);
void VertexBuffer_End(int32_t slot);
void Vertex_Position(int32_t slot, float x, float y);
void Vertex_Position3d(int32_t slot, float x, float y, float z);
void Vertex_Normal(int32_t slot, float nx, float ny, float nz);
void Vertex_Texcoord(int32_t slot, float u, float v);
void Vertex_Colour(int32_t slot, double colour, double alpha);
void Vertex_Argb(int32_t slot, double argb);
void Vertex_Float1(int32_t slot, float a);
void Vertex_Float2(int32_t slot, float a, float b);
void Vertex_Float3(int32_t slot, float a, float b, float c);
void Vertex_Float4(int32_t slot, float a, float b, float c, float d);
void Vertex_Ubyte4(int32_t slot, double b0, double b1, double b2, double b3);

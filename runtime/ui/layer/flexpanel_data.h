// Flexpanel data: a node tree described by a script struct (or the same thing
// as JSON text), built into nodes (import) and written back out (export).
#pragma once

#include <cstdint>

#include "runtime/ui/flex/flex_node.h"
#include "runtime/value/rvalue.h"

// A plain script struct: methods, instances and weak references are objects
// but neither node descriptions nor node data.
bool FlexPanel_IsStruct(const RValue* value);
// Applies a struct, or JSON text, to a fresh node; script errors for bad data.
void FlexPanel_ImportValue(flex::Node* node, const RValue* value);
// One struct and its children; false when an unknown key was met in the tree.
bool FlexPanel_ImportStruct(flex::Node* node, const RValue* value);
// The message of the last import that met an unknown key.
const char* FlexPanel_LastImportError();
// out becomes a new struct describing node and its subtree.
void FlexPanel_NodeToStruct(const flex::Node* node, RValue* out);
// For the debugger link: out is unset, then the struct of the node of that id
// when the id names a live node.
void FlexPanel_GetNodeStructById(int32_t id, RValue* out);

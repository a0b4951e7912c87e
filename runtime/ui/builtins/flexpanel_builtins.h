// The flexpanel node and layout builtins: creating, deleting, connecting,
// naming, finding and laying out nodes, and the layout's rounding scale.
#pragma once

#include "runtime/builtins/builtin_rows.h"
#include "runtime/ui/flex/flex_node.h"
#include "runtime/value/rvalue.h"

// The twenty node and layout rows, in registration order, then the style
// getters and setters.
BuiltinGroup FlexPanel_NodeBuiltins();
BuiltinGroup FlexPanel_StyleBuiltins();

// A node argument: a flexpanel reference or a plain id; anything else, an id out
// of range or a deleted node raises the reference errors and gives null.
flex::Node* FlexPanel_NodeArg(const RValue* args, int index);

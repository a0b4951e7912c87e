// The flexpanel node and layout builtins: creating, deleting, connecting,
// naming, finding and laying out nodes, and the layout's rounding scale.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// The twenty node and layout rows, in registration order.
BuiltinGroup FlexPanel_NodeBuiltins();

// The 22 gesture_ builtins: one setter and one getter per threshold of the
// recogniser. Setters take any value their argument reader accepts (zero and
// negative thresholds are kept as given) and return nothing; getters return
// reals, times in seconds.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// The last group of the "Interaction.." family.
BuiltinGroup Gesture_Builtins();

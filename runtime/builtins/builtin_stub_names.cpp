// Names of the builtins whose families are not built yet, by registrar. Each is
// registered as a stub so that game data naming it resolves; the family's own
// registrar replaces its list when the family lands. Lists end with null.
#include "runtime/builtins/builtin_family_stubs.h"

const char* const kStubNamesGame[] = {
    nullptr,
};

const char* const kStubNamesMath[] = {
    nullptr,
};

const char* const kStubNamesMisc[] = {
    "debug_get_callstack", nullptr,
};

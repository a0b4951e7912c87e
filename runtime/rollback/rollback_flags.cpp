// The rollback flags that areas below rollback read (their variables are in builtins/).
#include "runtime/rollback/rollback_flags.h"

bool g_RollbackManagedChecks = false;
int32_t g_RollbackReadOnly = 0;
bool g_RandomSeedReadOnly = false;
const char* g_RollbackReadOnlyReason = "No error";
int64_t g_RollbackCurrentFrame = 0;

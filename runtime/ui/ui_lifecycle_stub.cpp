#include "runtime/ui/ui_lifecycle_stub.h"

// Stub: flex panels are not built yet.
void FlexPanel_Shutdown() {}

// Stub of the graphics modal-dialog hook until the graphics back end lands.
#include "runtime/gfx/modal_dialog_stub.h"

namespace Graphics {
void BeforeModalDialog() {}
}

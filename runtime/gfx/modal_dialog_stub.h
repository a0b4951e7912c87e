// Graphics hook run before a modal dialog is shown. Stub until the graphics back end lands.
#pragma once

namespace Graphics {
void BeforeModalDialog();
}

// Motion-planning grids at shutdown. Stub until they land.
#pragma once

void MPGrid_FreeAll();

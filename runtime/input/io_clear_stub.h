// Clearing keyboard and mouse state. Stub until input lands.
#pragma once

void IO_Clear();

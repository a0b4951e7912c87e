// Room drawing as the frame calls it. Stub until room drawing lands.
#pragma once

void Room_Draw();

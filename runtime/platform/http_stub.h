// HTTP back-end shutdown (stub until the HTTP back end lands).
#pragma once

void HTTP_Shutdown();

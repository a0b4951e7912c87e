// Surfaces as the device start-up and shutdown use them. Stub until surfaces land.
#pragma once

void GR_Surface_FreeAll();

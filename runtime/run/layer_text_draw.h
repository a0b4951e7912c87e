// Text elements of room layers: placed by their origin, scale, angle and
// position through the world matrix, laid out in their frame and drawn with their
// font, colour and alpha.
#pragma once

struct CLayerTextElement;

void Layer_DrawText(CLayerTextElement* element);

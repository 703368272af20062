// frame.cpp: putting a finished frame on the display.
#include "app.h"

void show_buffer() { blit(buffer, screen, 0, 0, 0, 0, buffer->w, buffer->h); }

// A rendered picture as a GDI bitmap, for the shell's thumbnail and for
// painting the preview pane.
#pragma once
#include <windows.h>

#include "render.h"

// A 32-bit top-down DIB section holding the picture's pixels, or null when
// GDI cannot make one. The caller owns it.
HBITMAP BitmapOfPicture(const Picture& picture);

// The header describing the picture's pixels to StretchDIBits.
BITMAPINFO BitmapInfoOfPicture(const Picture& picture);

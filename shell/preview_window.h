// The preview pane's window: a child of the shell's preview frame that
// paints the picture fitted to it and the text lines beneath.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "preview_layout.h"
#include "render.h"

// What the pane shows: the picture (empty when there is none) of an image
// of imageWidth x imageHeight, and lines of text (a bad file's reason alone).
struct PreviewContent {
  Picture picture;
  uint32_t imageWidth = 0;
  uint32_t imageHeight = 0;
  std::vector<std::wstring> lines;
};

// Creates the pane covering `rect` of `parent`, visible. It paints `content`,
// which must outlive it. Null on failure, with the last error set.
HWND CreatePreviewWindow(HWND parent, const RECT& rect, const PreviewContent* content);

// Destroys the pane, and unregisters its window class so that the module can
// be unloaded while no pane is left.
void DestroyPreviewWindow(HWND window);

// The picture's box in the pane's current client area.
PaneBox PreviewPictureBox(HWND window, const PreviewContent& content);

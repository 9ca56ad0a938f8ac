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

void DestroyPreviewWindow(HWND window);

// The pane's window class stays registered from the first pane on, so that
// each preview does not register it again; it is removed when the module may
// be unloaded (no pane is left then), as its window procedure goes with it.
void UnregisterPreviewWindowClass();

// The picture's box in the pane's current client area.
PaneBox PreviewPictureBox(HWND window, const PreviewContent& content);

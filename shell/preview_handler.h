// FitsPreviewHandler, the object the shell's preview host creates to show a
// .fit, .fts or .fits file in Explorer's preview pane.
#pragma once
#include <windows.h>

// Creates a handler (never an aggregated one) and returns its answer to
// QueryInterface for riid.
// `out` is not null.
HRESULT FitsPreviewHandler_CreateInstance(IUnknown* outer, REFIID riid, void** out);

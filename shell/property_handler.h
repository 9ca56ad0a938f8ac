// FitsPropertyHandler, the read-only property store the shell creates for
// the columns, tooltips and Details pane of a .fit, .fts or .fits file.
#pragma once
#include <windows.h>

// Creates a handler (never an aggregated one) and returns its answer to
// QueryInterface for riid.
// `out` is not null.
HRESULT FitsPropertyHandler_CreateInstance(IUnknown* outer, REFIID riid, void** out);

// FitsThumbnailProvider, the object the shell creates (in its thumbnail
// process) for the thumbnail of a .fit, .fts or .fits file.
#pragma once
#include <windows.h>

// Creates a provider (never an aggregated one) and returns its answer to
// QueryInterface for riid.
// `out` is not null.
HRESULT FitsThumbnailProvider_CreateInstance(IUnknown* outer, REFIID riid, void** out);

// The CLSIDs of the module's three classes; registry_entries.h holds the
// same values as text.
#pragma once
#include <windows.h>

inline constexpr CLSID CLSID_FitsThumbnailProvider = {0x4320CC8C, 0x818C, 0x465E,
                                                      {0x92, 0xC0, 0x0A, 0x0B, 0xE1, 0x28, 0x2B, 0x93}};
inline constexpr CLSID CLSID_FitsPropertyHandler = {0x0BE2D609, 0xB242, 0x478B,
                                                    {0x87, 0xAF, 0xFE, 0xB3, 0xC3, 0xF2, 0x41, 0x5F}};
inline constexpr CLSID CLSID_FitsPreviewHandler = {0x5A4A3AC0, 0x7532, 0x4441,
                                                   {0x8E, 0xB9, 0x67, 0x90, 0xB0, 0x5B, 0xFF, 0xEC}};

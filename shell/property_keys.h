// The shell properties the handler fills, as the Windows SDK defines them
// (format identifier and property number); mingw's propkey.h lacks the
// image and photo ones.
#pragma once
#include <windows.h>
#include <wtypes.h>

inline constexpr GUID kImagePropertySet = {
    0x6444048F, 0x4C8B, 0x11D1, {0x8B, 0x70, 0x08, 0x00, 0x36, 0xB1, 0x1A, 0x03}};
inline constexpr GUID kSummaryPropertySet = {
    0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};
inline constexpr GUID kPhotoPropertySet = {
    0x14B81DA1, 0x0135, 0x4D31, {0x96, 0xD9, 0x6C, 0xBF, 0xC9, 0x67, 0x1A, 0x99}};

inline constexpr PROPERTYKEY PKEY_Image_HorizontalSize = {kImagePropertySet, 3};  // VT_UI4, pixels
inline constexpr PROPERTYKEY PKEY_Image_VerticalSize = {kImagePropertySet, 4};    // VT_UI4, pixels
inline constexpr PROPERTYKEY PKEY_Image_BitDepth = {kImagePropertySet, 7};        // VT_UI4
inline constexpr PROPERTYKEY PKEY_Image_Dimensions = {kImagePropertySet, 13};     // VT_LPWSTR, "w x h"
inline constexpr PROPERTYKEY PKEY_Title = {kSummaryPropertySet, 2};               // VT_LPWSTR
inline constexpr PROPERTYKEY PKEY_Comment = {kSummaryPropertySet, 6};             // VT_LPWSTR
inline constexpr PROPERTYKEY PKEY_Photo_CameraModel = {kPhotoPropertySet, 272};   // VT_LPWSTR
inline constexpr PROPERTYKEY PKEY_Photo_ExposureTime = {kPhotoPropertySet, 33434};  // VT_R8, seconds
inline constexpr PROPERTYKEY PKEY_Photo_DateTaken = {kPhotoPropertySet, 36867};     // VT_FILETIME, UTC

// Everything KelvraShell.dll puts in the registry, as data: registration
// writes the rows forwards, unregistration removes them backwards, and the
// tests check the registry against them. No Windows types: tested natively.
// The three extensions' tables (foldermenu/, thumbnail/, shell/) have this one
// shape: the same rules, row type and placeholder expander; they share no
// code.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#define KELVRA_THUMBNAIL_CLSID "{4320CC8C-818C-465E-92C0-0A0BE1282B93}"
#define KELVRA_PROPERTY_CLSID "{0BE2D609-B242-478B-87AF-FEB3C3F2415F}"
#define KELVRA_PREVIEW_CLSID "{5A4A3AC0-7532-4441-8EB9-6790B05BFFEC}"
// The shell finds thumbnail providers and preview handlers below a file
// type's shellex key under the IIDs of IThumbnailProvider and IPreviewHandler.
#define SHELLEX_THUMBNAIL_KEY "{E357FCCD-A995-4576-B01F-234630154E96}"
#define SHELLEX_PREVIEW_KEY "{8895b1c6-b41f-4c1c-a562-0d564250836f}"

enum class RegistryRoot { ClassesRoot, LocalMachine };

enum class KeyRule {
  // Created if missing, never deleted; the row's value, if any, is written at
  // registration and deleted at unregistration while it holds our data.
  Kept,
  // Deleted with everything below it before it is written, and again at
  // unregistration, with the keys above it that are left empty, up to (not
  // including) the path's first key.
  Replaced,
  // Created if missing and its value written; at unregistration the value is
  // deleted while it still holds our data (another program may have taken the
  // entry over since), then the key when nothing is left in it.
  Removed,
  // As Kept, but only on Windows NT 4.0 and later, where shell extensions need
  // approving; registration does not fail for want of it.
  Approval,
};

// A value's data is text (REG_SZ) or a number written in decimal (REG_DWORD).
enum class ValueKind { Text, Number };

struct RegistryEntry {
  RegistryRoot root;
  const char* key;        // the placeholders are replaced in key, valueName and data
  const char* valueName;  // null: the key's default value
  const char* data;       // null: no value, only the key
  KeyRule rule;
  ValueKind kind = ValueKind::Text;
};

// A name the table's text holds in place of what is known only at
// registration.
struct Placeholder {
  const char* name;
  std::string value;
};

// `text` with every placeholder's name replaced by its value; the values are
// not scanned again.
inline std::string ExpandRegistryText(const char* text, const std::vector<Placeholder>& placeholders) {
  std::string out;
  while (*text != '\0') {
    const Placeholder* found = nullptr;
    for (const Placeholder& placeholder : placeholders) {
      if (strncmp(text, placeholder.name, strlen(placeholder.name)) == 0) {
        found = &placeholder;
        break;
      }
    }
    if (found == nullptr) {
      out += *text++;
    } else {
      out += found->value;
      text += strlen(found->name);
    }
  }
  return out;
}

// The keys above `key` that unregistration of a Replaced row removes when
// they are left empty, nearest first; the path's first key is never among
// them.
inline std::vector<std::string> RemovableParents(const std::string& key) {
  std::vector<std::string> parents;
  const size_t first = key.find('\\');
  for (size_t end = key.rfind('\\'); end != std::string::npos && end > first; end = key.rfind('\\', end - 1)) {
    parents.push_back(key.substr(0, end));
  }
  return parents;
}

// The columns and panes the file type lists, in Explorer's "prop:" form:
// every property the handler gives in the Details pane's groups, those that
// tell frames apart in the preview pane's details, and the few a tooltip
// has room for.
#define FITS_FULL_DETAILS                                                                                   \
  "prop:System.PropGroup.Description;System.Title;Kelvra.FITS.ImageType;Kelvra.FITS.Filter;"                \
  "Kelvra.FITS.RightAscension;Kelvra.FITS.Declination;Kelvra.FITS.Airmass;"                                 \
  "System.PropGroup.Image;System.Image.Dimensions;System.Image.HorizontalSize;System.Image.VerticalSize;"   \
  "System.Image.BitDepth;Kelvra.FITS.Binning;Kelvra.FITS.PixelSize;Kelvra.FITS.Stars;Kelvra.FITS.HFR;"      \
  "Kelvra.FITS.FWHM;Kelvra.FITS.Eccentricity;Kelvra.FITS.Background;Kelvra.FITS.Noise;"                     \
  "System.PropGroup.Camera;System.Photo.CameraModel;Kelvra.FITS.Telescope;System.Photo.FocalLength;"        \
  "System.Photo.DateTaken;System.Photo.ExposureTime;Kelvra.FITS.Gain;Kelvra.FITS.Offset;"                   \
  "Kelvra.FITS.SensorTemperature;Kelvra.FITS.SetTemperature;Kelvra.FITS.FocuserPosition;"                   \
  "System.PropGroup.FileSystem;System.ItemNameDisplay;System.ItemType;System.ItemFolderPathDisplay;"        \
  "System.DateCreated;System.DateModified;System.Size"
#define FITS_PREVIEW_DETAILS                                                                                \
  "prop:System.Title;Kelvra.FITS.ImageType;Kelvra.FITS.Filter;System.Photo.DateTaken;"                      \
  "System.Photo.ExposureTime;Kelvra.FITS.Binning;Kelvra.FITS.Gain;Kelvra.FITS.Offset;"                      \
  "Kelvra.FITS.SensorTemperature;Kelvra.FITS.SetTemperature;Kelvra.FITS.Stars;Kelvra.FITS.HFR;"             \
  "Kelvra.FITS.FWHM;Kelvra.FITS.Eccentricity;Kelvra.FITS.Background;Kelvra.FITS.Noise;"                     \
  "System.Photo.CameraModel;Kelvra.FITS.Telescope;System.Photo.FocalLength;Kelvra.FITS.PixelSize;"          \
  "Kelvra.FITS.FocuserPosition;Kelvra.FITS.RightAscension;Kelvra.FITS.Declination;Kelvra.FITS.Airmass;"     \
  "System.Image.Dimensions;System.Image.BitDepth;System.DateModified;System.Size"
#define FITS_INFO_TIP                                                                                       \
  "prop:System.ItemType;System.Title;Kelvra.FITS.ImageType;Kelvra.FITS.Filter;System.Photo.DateTaken;"      \
  "System.Photo.ExposureTime;Kelvra.FITS.Binning;Kelvra.FITS.Gain;Kelvra.FITS.SensorTemperature;"           \
  "Kelvra.FITS.Stars;Kelvra.FITS.HFR;System.Image.Dimensions;System.Size"

#define KELVRA_CLASS_ENTRIES(clsid, name)                                                       \
  {RegistryRoot::ClassesRoot, "CLSID\\" clsid, nullptr, name, KeyRule::Replaced},               \
  {RegistryRoot::ClassesRoot, "CLSID\\" clsid "\\InprocServer32", nullptr, "%MODULE%", KeyRule::Removed}, \
  {RegistryRoot::ClassesRoot, "CLSID\\" clsid "\\InprocServer32", "ThreadingModel", "Apartment", KeyRule::Removed}

#define KELVRA_FILE_TYPE_ENTRIES(extension)                                                                        \
  {RegistryRoot::ClassesRoot, extension, nullptr, nullptr, KeyRule::Removed},                                       \
  {RegistryRoot::ClassesRoot, extension "\\shellex", nullptr, nullptr, KeyRule::Removed},                           \
  {RegistryRoot::ClassesRoot, extension "\\shellex\\" SHELLEX_THUMBNAIL_KEY, nullptr, KELVRA_THUMBNAIL_CLSID,       \
   KeyRule::Removed},                                                                                               \
  {RegistryRoot::ClassesRoot, extension "\\shellex\\" SHELLEX_PREVIEW_KEY, nullptr, KELVRA_PREVIEW_CLSID,           \
   KeyRule::Removed},                                                                                               \
  {RegistryRoot::ClassesRoot, "SystemFileAssociations\\" extension, nullptr, nullptr, KeyRule::Removed},            \
  {RegistryRoot::ClassesRoot, "SystemFileAssociations\\" extension, "FullDetails", FITS_FULL_DETAILS,               \
   KeyRule::Removed},                                                                                               \
  {RegistryRoot::ClassesRoot, "SystemFileAssociations\\" extension, "PreviewDetails", FITS_PREVIEW_DETAILS,         \
   KeyRule::Removed},                                                                                               \
  {RegistryRoot::ClassesRoot, "SystemFileAssociations\\" extension, "InfoTip", FITS_INFO_TIP, KeyRule::Removed},    \
  {RegistryRoot::LocalMachine, PROPERTY_HANDLERS_KEY "\\" extension, nullptr, KELVRA_PROPERTY_CLSID,                \
   KeyRule::Removed}

#define PROPERTY_SYSTEM_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem"
#define PROPERTY_HANDLERS_KEY PROPERTY_SYSTEM_KEY "\\PropertyHandlers"
#define PREVIEW_HANDLERS_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\PreviewHandlers"

// %MODULE% is the module's path, %SURROGATE% the AppID of the preview
// handlers' surrogate. Parents come before their children.
inline constexpr RegistryEntry kRegistryEntries[] = {
    {RegistryRoot::ClassesRoot, "CLSID", nullptr, nullptr, KeyRule::Kept},
    KELVRA_CLASS_ENTRIES(KELVRA_THUMBNAIL_CLSID, "Kelvra FITS Thumbnail Provider"),
    KELVRA_CLASS_ENTRIES(KELVRA_PROPERTY_CLSID, "Kelvra FITS Property Handler"),
    KELVRA_CLASS_ENTRIES(KELVRA_PREVIEW_CLSID, "Kelvra FITS Preview Handler"),
    // Preview handlers run in the shell's surrogate process (prevhost.exe).
    {RegistryRoot::ClassesRoot, "CLSID\\" KELVRA_PREVIEW_CLSID, "AppID", "%SURROGATE%", KeyRule::Removed},
    // The shell opens a file for the property and preview handlers sharing
    // it for reading and writing alike, so that a frame being shown can be
    // written, renamed or deleted.
    {RegistryRoot::ClassesRoot, "CLSID\\" KELVRA_PROPERTY_CLSID, "EnableShareDenyNone", "1", KeyRule::Removed,
     ValueKind::Number},
    {RegistryRoot::ClassesRoot, "CLSID\\" KELVRA_PREVIEW_CLSID, "EnableShareDenyNone", "1", KeyRule::Removed,
     ValueKind::Number},
    {RegistryRoot::ClassesRoot, "CLSID\\" KELVRA_PREVIEW_CLSID, "DisplayName", "Kelvra FITS Preview Handler",
     KeyRule::Removed},
    // Windows holds these keys with entries of its own; where they are
    // missing (under Wine), unregistration takes away the ones registration made.
    {RegistryRoot::ClassesRoot, "SystemFileAssociations", nullptr, nullptr, KeyRule::Removed},
    {RegistryRoot::LocalMachine, PROPERTY_SYSTEM_KEY, nullptr, nullptr, KeyRule::Removed},
    {RegistryRoot::LocalMachine, PROPERTY_HANDLERS_KEY, nullptr, nullptr, KeyRule::Removed},
    {RegistryRoot::LocalMachine, PREVIEW_HANDLERS_KEY, KELVRA_PREVIEW_CLSID, "Kelvra FITS Preview Handler",
     KeyRule::Kept},
    KELVRA_FILE_TYPE_ENTRIES(".fit"),
    KELVRA_FILE_TYPE_ENTRIES(".fts"),
    KELVRA_FILE_TYPE_ENTRIES(".fits"),
    // Tile-compressed FITS as fpack writes it: Windows sees name.fits.fz as .fz.
    KELVRA_FILE_TYPE_ENTRIES(".fz"),
};

// The surrogate that hosts preview handlers of the module's bitness: the
// native one, or on 64-bit Windows the one for 32-bit handlers.
constexpr char kNativePreviewSurrogate[] = "{6d2b5079-2f0b-48dd-ab7f-97cec514d30b}";
constexpr char kWow64PreviewSurrogate[] = "{534A1E02-D58F-44f0-B58B-36CBED287C7C}";

// The property schema that describes the Kelvra.FITS columns lies beside the
// module, whatever the module's own name: `modulePath` up to its last
// backslash or slash, then KelvraShell.propdesc. A path without a folder
// gives the name alone.
std::string PropertySchemaPath(const std::string& modulePath);

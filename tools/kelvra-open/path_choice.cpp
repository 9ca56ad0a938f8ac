#include "path_choice.h"

#include "load_request.h"

namespace {

bool Fits(const std::string& ansi) { return ansi.size() < kPayloadNameLength; }

}  // namespace

PathChoice ChoosePathForViewer(const PathForms& forms) {
  if (forms.longWritable && Fits(forms.longAnsi)) return {true, forms.longAnsi, ""};
  if (forms.hasShortForm && forms.shortWritable && Fits(forms.shortAnsi)) return {true, forms.shortAnsi, ""};
  if (forms.longWritable || (forms.hasShortForm && forms.shortWritable)) {
    return {false, "", "path too long for the viewer (at most 254 characters, also in its short 8.3 form)"};
  }
  return {false, "",
          "the name holds characters that the ANSI code page (" + std::to_string(forms.codePage) +
              ") cannot write, and " +
              (forms.hasShortForm ? "so does its short (8.3) form" : "the volume gives it no short (8.3) name")};
}

// Which form of a path kelvra-open writes into a load request: the request
// holds an ANSI path of fewer than 255 bytes.
#pragma once
#include <string>

// The forms of one path, converted to the ANSI code page by the caller.
struct PathForms {
  bool longWritable = false;  // every character survives the conversion
  std::string longAnsi;
  bool hasShortForm = false;  // the volume gave a short (8.3) path that differs
  bool shortWritable = false;
  std::string shortAnsi;
  unsigned codePage = 0;      // the ANSI code page, for the message
};

struct PathChoice {
  bool sendable = false;
  std::string ansi;    // what to send
  std::string reason;  // why nothing can be sent
};

// The full path when it can be written and fits, else the short path when
// that can, else the reason naming the rule the path breaks.
PathChoice ChoosePathForViewer(const PathForms& forms);

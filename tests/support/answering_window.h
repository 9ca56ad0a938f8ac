// Top-level windows found by what they are: the viewer's windows as its
// senders find them (the window that answers a registered message with the
// message's own number), or any window a predicate picks.
#pragma once
#include <windows.h>

namespace wintest {

// The first top-level window for which matches(window) is true, or null.
template <typename Matches>
HWND FindTopLevel(Matches matches) {
  struct Search {
    Matches& matches;
    HWND found;
  } search{matches, nullptr};
  EnumWindows(
      [](HWND w, LPARAM l) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<Search*>(l);
        if (!s->matches(w)) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline HWND FindAnswering(UINT message) {
  return FindTopLevel([message](HWND w) {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(w, message, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 200, &answer) && answer == message;
  });
}

}  // namespace wintest

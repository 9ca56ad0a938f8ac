// The viewer's windows found as its senders find them: the top-level window
// that answers a registered message with the message's own number.
#pragma once
#include <windows.h>

namespace wintest {

inline HWND FindAnswering(UINT message) {
  struct Search {
    UINT message;
    HWND found;
  } search{message, nullptr};
  EnumWindows(
      [](HWND w, LPARAM l) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<Search*>(l);
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutA(w, s->message, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 200, &answer) &&
            answer == s->message) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace wintest

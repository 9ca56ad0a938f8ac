// The tools take their command lines in UTF-16 and write UTF-8: conversions
// between the two and from the ANSI code page.
#pragma once
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

inline std::wstring WideFrom(UINT codePage, const char* text) {
  const int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  std::wstring wide(n > 0 ? n : 1, L'\0');
  MultiByteToWideChar(codePage, 0, text, -1, &wide[0], n);
  wide.resize(wcslen(wide.c_str()));
  return wide;
}

inline std::wstring Wide(const std::string& utf8) { return WideFrom(CP_UTF8, utf8.c_str()); }

inline std::string Utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(n > 0 ? n : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &text[0], n, nullptr, nullptr);
  text.resize(strlen(text.c_str()));
  return text;
}

inline std::string Utf8FromAnsi(const char* ansi) { return ansi == nullptr ? "" : Utf8(WideFrom(CP_ACP, ansi)); }

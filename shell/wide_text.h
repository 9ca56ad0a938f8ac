// UTF-8 text from the reader as the UTF-16 the shell takes.
#pragma once
#include <string>

std::wstring WideOfUtf8(const std::string& text);

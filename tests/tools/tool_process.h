// Windows tests of the tools: run a program as a user would, with a UTF-16
// command line, and collect its exit code, standard output and standard error.
#pragma once
#include <windows.h>

#include <string>

#include "test_files.h"
#include "utf8_text.h"

namespace tooltest {

using wintest::BuildFolder;

inline std::string TempFolder() {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  return folder;
}

// Writes bytes to a file named in UTF-8; returns the path as given.
inline std::string WriteTempFile(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  if (file != INVALID_HANDLE_VALUE) {
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  return path;
}

struct ToolRun {
  DWORD exitCode = 99;
  std::string out, errors;  // as written: UTF-8 from our tools
};

// Reads what is left in a pipe whose writer has ended.
inline std::string Drain(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD available = 0, got = 0;
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
         ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    text.append(buffer, got);
  }
  CloseHandle(pipe);
  return text;
}

// Runs `program` with the command line `arguments` (UTF-8) and waits for it.
// Output must stay below the pipes' buffer size, as the tools' does.
inline ToolRun RunTool(const std::string& program, const std::string& arguments, DWORD timeoutMs = 30000) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  CreatePipe(&outRead, &outWrite, &inherit, 65536);
  CreatePipe(&errRead, &errWrite, &inherit, 65536);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {sizeof startup};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring commandLine = Wide("\"" + program + "\" " + arguments);
  PROCESS_INFORMATION process = {};
  ToolRun run;
  const BOOL started = CreateProcessW(Wide(program).c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  const DWORD startError = started ? 0 : GetLastError();
  if (started) {
    WaitForSingleObject(process.hProcess, timeoutMs);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  run.out = Drain(outRead);
  run.errors = Drain(errRead);
  if (!started) run.errors += "(the test could not start the program: error " + std::to_string(startError) + ")";
  return run;
}

}  // namespace tooltest

// Windows tests: child processes run to their end (regsvr32, the tools),
// with their exit code and what they wrote.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace wintest {

struct ProcessResult {
  DWORD exitCode = DWORD(-1);  // -1 when the process could not be started
  std::string output;          // standard output and standard error together
};

inline ProcessResult RunProcess(const std::string& commandLine) {
  ProcessResult result;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readPipe, writePipe;
  if (!CreatePipe(&readPipe, &writePipe, &inherit, 0)) return result;
  SetHandleInformation(readPipe, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = writePipe;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process;
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  const BOOL started =
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(writePipe);
  if (started) {
    // Reading until the pipe's end would wait for every process that holds
    // its write end, and a Wine service the child starts on demand (the
    // desktop's explorer.exe) inherits it and never ends. Read what is there
    // while the child runs, and once more after it ended.
    auto drain = [&] {
      char buffer[4096];
      DWORD available = 0, read = 0;
      while (PeekNamedPipe(readPipe, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
             ReadFile(readPipe, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        result.output.append(buffer, read);
      }
    };
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) drain();
    drain();
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readPipe);
  return result;
}

// regsvr32 with its options ("/s", "/u /s", ...) on one module; its exit code.
inline DWORD Regsvr32(const std::string& options, const std::string& modulePath) {
  return RunProcess("regsvr32.exe " + options + " \"" + modulePath + "\"").exitCode;
}

}  // namespace wintest

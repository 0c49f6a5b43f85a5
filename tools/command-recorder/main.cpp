// command-recorder: records its own name and arguments, one command per line, and succeeds.
//
//   ORVEX_COMMAND_RECORD=FILE     the file the line is appended to (nothing is recorded without it)
//   ORVEX_COMMAND_FORWARD=a,b     names that, after being recorded, also run the system's own command
//                                 of that name (Windows: %SystemRoot%\system32\<name>.exe) with the
//                                 same arguments, answering with its exit code
//
// The name is the file name it was started as, without a directory or ".exe": a copy named
// route.exe records "route delete 0.0.0.0 mask 128.0.0.0". An argument holding a space, a quote or
// nothing is written in double quotes with its quotes doubled, so that every line reads back.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#endif

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string commandName(const char* argv0) {
  std::string name = argv0 ? argv0 : "";
#ifdef _WIN32
  // argv[0] is whatever the caller typed; the module's own path is its real name.
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length > 0 && length < sizeof path) name.assign(path, length);
#endif
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // Windows names are case-blind.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  return name;
}

std::string quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string text = "\"";
  for (char c : argument) {
    if (c == '"') text += '"';
    text += c;
  }
  return text + "\"";
}

bool listed(const std::string& list, const std::string& name) {
  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ','))
    if (item == name) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = commandName(argc > 0 ? argv[0] : nullptr);
  const std::string record = env("ORVEX_COMMAND_RECORD");
  if (!record.empty()) {
    std::string line = name;
    for (int i = 1; i < argc; ++i) line += " " + quoted(argv[i]);
    line += "\n";
    if (FILE* file = std::fopen(record.c_str(), "ab")) {
      std::fwrite(line.data(), 1, line.size(), file);
      std::fclose(file);
    }
  }
  if (!listed(env("ORVEX_COMMAND_FORWARD"), name)) return 0;
#ifdef _WIN32
  const std::string system = env("SystemRoot").empty() ? "C:\\windows" : env("SystemRoot");
  const std::string program = system + "\\system32\\" + name + ".exe";
  std::vector<std::string> quotedArgs;
  quotedArgs.push_back(quoted(program));
  for (int i = 1; i < argc; ++i) quotedArgs.push_back(quoted(argv[i]));
  std::vector<const char*> args;
  for (const std::string& a : quotedArgs) args.push_back(a.c_str());
  args.push_back(nullptr);
  const intptr_t code = _spawnv(_P_WAIT, program.c_str(), args.data());
  return code < 0 ? 1 : int(code);
#else
  std::fprintf(stderr, "%s: forwarding is for Windows only\n", name.c_str());
  return 1;
#endif
}

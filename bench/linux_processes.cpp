#include "bench/linux_processes.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "classlib/program_title.h"
#include "classlib/unique_handle.h"

namespace bench {

namespace {

// What a file holds, as far as it can be read; the files of /proc that the kernel refuses
// to show read as empty.
std::string FileText(const std::string& path) {
  const classlib::UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                      OPEN_EXISTING, 0, nullptr));
  std::string text;
  std::array<char, 4096> buffer{};
  DWORD read = 0;
  while (file && ::ReadFile(file.get(), buffer.data(), buffer.size(), &read, nullptr) && read > 0) {
    text.append(buffer.data(), read);
  }
  return text;
}

using UniqueFind = classlib::UniqueResource<HANDLE, ::FindClose, classlib::InvalidHandleValue>;

// Linux's /proc, as a program under Wine sees it through drive Z:.
constexpr char kProc[] = "Z:\\proc\\";

// The entries of a /proc command line, each ended by a null character.
std::vector<std::string> Entries(const std::string& command_line) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < command_line.size()) {
    const std::size_t end = std::min(command_line.find('\0', start), command_line.size());
    entries.push_back(command_line.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// The /proc folder of the first Linux process of this Wine prefix (by the WINEPREFIX in
// its environment) whose command line `wanted` accepts; empty when there is none, as on
// Windows itself.
template <class Wanted>
std::string ProcFolderOfThisPrefix(Wanted wanted) {
  std::array<char, MAX_PATH> prefix{};
  const DWORD length = ::GetEnvironmentVariableA("WINEPREFIX", prefix.data(), MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  // The entries of an environment and of a command line each end in a null character.
  const std::string entry = std::string(1, '\0') + "WINEPREFIX=" + prefix.data() + '\0';
  WIN32_FIND_DATAA found{};
  const UniqueFind find(::FindFirstFileA((std::string(kProc) + "*").c_str(), &found));
  if (!find) return {};
  do {
    const std::string_view name = found.cFileName;
    if (name.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const std::string folder = kProc + std::string(name) + "\\";
    const std::vector<std::string> command_line = Entries(FileText(folder + "cmdline"));
    if (command_line.empty() || !wanted(command_line)) continue;
    if (('\0' + FileText(folder + "environ")).find(entry) != std::string::npos) return folder;
  } while (::FindNextFileA(find.get(), &found));
  return {};
}

}  // namespace

std::string WineServerProcFolder() {
  return ProcFolderOfThisPrefix([](const std::vector<std::string>& command_line) {
    return classlib::TitleFromPath(command_line.front()).starts_with("wineserver");
  });
}

// Wine gives a Windows program's process the program's path as its first argument; a
// 32-bit one under emulation keeps qemu's command line, which names the Wine loader and
// then the program, perhaps by a Linux path. So the program is known by its file name,
// the same whatever the path's form, in any entry: the programs measured take no
// arguments.
std::string ProcFolderOf(const std::string& program_path) {
  const std::string title = classlib::TitleFromPath(program_path);
  return ProcFolderOfThisPrefix([&](const std::vector<std::string>& command_line) {
    return std::ranges::any_of(command_line, [&](const std::string& entry) {
      return ::lstrcmpiA(classlib::TitleFromPath(entry).c_str(), title.c_str()) == 0;
    });
  });
}

// /proc counts CPU time in Linux's USER_HZ, a hundredth of a second.
double ProcCpuMs(const std::string& folder) {
  const std::string stat = FileText(folder + "stat");
  // The fields after the command's closing bracket start with the third, the state; user
  // and system time are the 14th and 15th.
  const std::size_t command_end = stat.rfind(')');
  if (command_end == std::string::npos) throw std::runtime_error("cannot read " + folder + "stat");
  std::istringstream fields(stat.substr(command_end + 1));
  std::string skipped;
  for (int field = 3; field < 14; ++field) fields >> skipped;
  long long user = 0, system = 0;
  if (!(fields >> user >> system)) throw std::runtime_error("cannot read " + folder + "stat");
  return static_cast<double>(user + system) * 10;
}

}  // namespace bench

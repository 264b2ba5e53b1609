#include "tests/e2e/exit_witness.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "classlib/unique_handle.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/resources.h"
#include "tests/testbed/waiting.h"

namespace e2e {

namespace {

// Memory given to another process, freed at the end of its scope.
class RemoteMemory {
 public:
  RemoteMemory(HANDLE process, std::size_t size)
      : process_(process),
        address_(
            ::VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
    if (address_ == nullptr) testbed::ThrowLastError("VirtualAllocEx", "the exit witness's path");
  }
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;
  ~RemoteMemory() { ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }
  [[nodiscard]] void* Address() const { return address_; }

 private:
  HANDLE process_;
  void* address_;
};

}  // namespace

void ClearExitRecord() { ::DeleteFileA(kExitRecordPath); }

void LoadExitWitness(HANDLE process) {
  const std::string path = testbed::ProgramDirectory() + kExitWitnessFile;
  const RemoteMemory remote(process, path.size() + 1);
  if (!::WriteProcessMemory(process, remote.Address(), path.c_str(), path.size() + 1, nullptr)) {
    testbed::ThrowLastError("WriteProcessMemory", path);
  }
  // The system library lies at the same address in every process of this bitness.
  const auto load_library = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
  const classlib::UniqueHandle loader(
      ::CreateRemoteThread(process, nullptr, 0, load_library, remote.Address(), 0, nullptr));
  if (!loader) testbed::ThrowLastError("CreateRemoteThread", path);
  if (::WaitForSingleObject(loader.get(), static_cast<DWORD>(testbed::kPatience.count())) !=
      WAIT_OBJECT_0) {
    throw std::runtime_error("loading " + path + " into Keeper did not end");
  }
  DWORD module = 0;
  if (!::GetExitCodeThread(loader.get(), &module) || module == 0) {
    throw std::runtime_error(path + " did not load into Keeper");
  }
}

std::string ExitRecordText() {
  std::ifstream file(kExitRecordPath);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

ExitRecord ReadExitRecord() {
  std::ifstream file(kExitRecordPath);
  ExitRecord record;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    bool known = true;
    if (word == "loaded") {
      record.loaded = true;
    } else if (word == "detached") {
      record.detached = true;
    } else if (word == "end") {
      ExitRecord::End end;
      known = static_cast<bool>(words >> end.status >> end.threads);
      record.end = end;
    } else if (word == "crashed") {
      std::string code;
      std::string thread;
      known = static_cast<bool>(words >> code >> thread);
      record.crashes.push_back(code.append(" in thread ").append(thread));
    } else {
      known = false;
    }
    if (!known) {
      throw std::runtime_error(std::string(kExitRecordPath) + " line " + std::to_string(number) +
                               " does not read as a record: " + line);
    }
  }
  return record;
}

}  // namespace e2e

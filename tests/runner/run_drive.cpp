#include "tests/runner/run_drive.h"

#include <windows.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>

#include "classlib/unique_handle.h"
#include "tests/runner/run_error.h"

namespace runner {

namespace {

constexpr char kDrive[] = "D:";
constexpr char kHi[] = "D:\\Hi";
constexpr char kStandIn[] = "D:\\Hi\\Zantrel1.exe";
// A run's own folder is named after the runner's process, so that a mapping left by a run
// that was killed is known for one, once that process has gone.
constexpr std::string_view kFolderPrefix = "keeper-suite-d-";

bool IsDirectory(const char* path) {
  const DWORD attributes = ::GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// What D: stands for in the user's session, or nothing where it is free. A D: that the
// system's list of devices does not name but whose root can be read is taken all the same.
std::optional<std::string> DriveTarget() {
  char target[4096] = {};
  if (::QueryDosDeviceA(kDrive, target, sizeof target) != 0) return std::string(target);
  if (IsDirectory("D:\\")) return "a drive that the system does not list";
  return std::nullopt;
}

bool ProcessRuns(DWORD id) {
  const classlib::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, id));
  return process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

void Unmap(const std::string& target) {
  ::DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE | DDD_RAW_TARGET_PATH,
                     kDrive, target.c_str());
}

// Removes a mapping of D: that a run killed before its end left, with its folder, and says
// so; true when D: is free afterwards.
bool ReclaimLeftMapping(const std::string& target) {
  const std::size_t name_at = target.rfind('\\');
  const std::string_view name = std::string_view(target).substr(name_at + 1);
  if (name_at == std::string::npos || !name.starts_with(kFolderPrefix)) return false;
  const std::string_view digits = name.substr(kFolderPrefix.size());
  DWORD id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || end != digits.data() + digits.size() || ProcessRuns(id)) {
    return false;
  }
  Unmap(target);
  std::string folder = target;
  if (folder.starts_with("\\??\\")) folder.erase(0, 4);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::fprintf(stderr,
               "suite_runner: removed the mapping of D: to %s that a run which was ended "
               "before its clean-up left\n",
               folder.c_str());
  return !DriveTarget().has_value();
}

}  // namespace

RunDrive::RunDrive(const std::filesystem::path& stand_in) {
  std::optional<std::string> device = DriveTarget();
  if (device && ReclaimLeftMapping(*device)) device.reset();
  if (device) {
    UseTakenDrive(*device);
  } else {
    MapToFreshFolder();
  }
  if (!::CopyFileA(stand_in.string().c_str(), kStandIn, FALSE)) {
    const std::string error = SystemError();
    Remove();
    throw RunError("cannot copy the stand-in " + stand_in.string() + " to " + kStandIn + ": " +
                   error);
  }
}

RunDrive::~RunDrive() { Remove(); }

void RunDrive::MapToFreshFolder() {
  char temp[MAX_PATH + 1] = {};
  if (::GetTempPathA(sizeof temp, temp) == 0) {
    throw RunError("cannot find the folder for temporary files: " + SystemError());
  }
  const std::filesystem::path folder =
      std::filesystem::path(temp) /
      (std::string(kFolderPrefix) + std::to_string(::GetCurrentProcessId()));
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!::CreateDirectoryA(folder.string().c_str(), nullptr) ||
      !::CreateDirectoryA((folder / "Hi").string().c_str(), nullptr)) {
    const std::string error = SystemError();
    std::filesystem::remove_all(folder, ignored);
    throw RunError("cannot make the folder " + folder.string() + " for drive D: " + error);
  }
  made_ = folder;
  if (!::DefineDosDeviceA(0, kDrive, folder.string().c_str())) {
    const std::string error = SystemError();
    Remove();
    throw RunError("cannot map drive D: to " + folder.string() + ": " + error);
  }
  mapping_ = DriveTarget().value_or("");
  description_ = "D: mapped to " + folder.string();
  if (!IsDirectory(kHi)) {
    Remove();
    throw RunError("drive D:, mapped to " + folder.string() +
                   ", does not show that folder: this system maps no drive for the session");
  }
}

void RunDrive::UseTakenDrive(const std::string& device) {
  if (!::CreateDirectoryA(kHi, nullptr)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
      throw RunError("drive D: is taken (" + device + ") and D:\\Hi exists there: left alone");
    }
    throw RunError("drive D: is taken (" + device + ") and D:\\Hi cannot be made there (" +
                   SystemError(error) + "): left alone");
  }
  made_ = kHi;
  description_ = "D:\\Hi made on the drive D: (" + device + ")";
}

void RunDrive::Remove() noexcept {
  // A process that has just ended may hold its files for a moment longer.
  constexpr int kTries = 50;
  constexpr DWORD kPauseMs = 100;
  try {
    if (!made_.empty()) {
      std::error_code error;
      for (int i = 0; i < kTries; ++i) {
        std::filesystem::remove_all(made_, error);
        if (!error) break;
        ::Sleep(kPauseMs);
      }
      if (error) {
        std::fprintf(stderr, "suite_runner: cannot remove %s: %s\n", made_.string().c_str(),
                     error.message().c_str());
      }
      made_.clear();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "suite_runner: cannot remove what the run made on D:: %s\n", error.what());
  }
  if (!mapping_.empty()) {
    Unmap(mapping_);
    mapping_.clear();
  }
}

}  // namespace runner

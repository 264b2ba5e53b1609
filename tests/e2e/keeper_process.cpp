#include "tests/e2e/keeper_process.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "classlib/unique_handle.h"
#include "tests/testbed/input.h"
#include "tests/testbed/resources.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/waiting.h"

namespace e2e {

namespace {

// Starting a program under Wine takes about half a second; a cold prefix or a loaded
// machine much longer.
constexpr auto kFormTimeout = 2 * testbed::kPatience;

std::string& StoredKeeperPath() {
  static std::string path;
  return path;
}

// An update of an executable's resources that is thrown away unless it is committed.
BOOL DiscardUpdate(HANDLE update) noexcept { return ::EndUpdateResourceA(update, TRUE); }
using UniqueResourceUpdate = classlib::UniqueResource<HANDLE, DiscardUpdate>;

}  // namespace

const std::string& KeeperPath() { return StoredKeeperPath(); }

void SetKeeperPath(const std::string& path) { StoredKeeperPath() = path; }

std::string WindowsPath(const std::string& path) {
  if (path.empty() || path.front() != '/') return path;
  std::string windows = "Z:" + path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

KeeperProcess::KeeperProcess(const std::string& path, std::optional<WORD> show_command)
    : process_("\"" + path + "\"", show_command) {
  const DWORD process_id = ProcessId();
  std::vector<HWND> windows;
  testbed::WaitUntil([&] { return !(windows = testbed::VisibleWindowsOf(process_id)).empty(); },
                     kFormTimeout);
  if (windows.empty()) throw std::runtime_error(path + " showed no window");
  if (testbed::IsBox(windows.front())) {
    throw std::runtime_error(
        path + " showed a box instead of its form: " + testbed::ReadBox(windows.front()).text);
  }
  form_ = windows.front();
}

KeeperProcess::~KeeperProcess() {
  process_.End();
  // A start the process made just before its end would otherwise be recorded late, in
  // whatever test runs next.
  testbed::EndRunningTargets();
}

HWND KeeperProcess::Button(const std::string& caption) const {
  for (const HWND button : testbed::ChildrenOfClass(form_, "Button")) {
    if (testbed::WindowText(button) == caption) return button;
  }
  throw std::runtime_error("the form has no button " + caption);
}

bool KeeperProcess::Activate() const {
  if (::GetForegroundWindow() == form_) return true;
  // A spot of the client area left of and above both buttons.
  POINT spot{16, 16};
  ::ClientToScreen(form_, &spot);
  testbed::ClickAt(spot);
  return testbed::WaitUntil([&] { return ::GetForegroundWindow() == form_; });
}

ExeCopy::ExeCopy(const std::string& source, std::string path) : path_(std::move(path)) {
  if (!::CopyFileA(source.c_str(), path_.c_str(), FALSE))
    testbed::ThrowLastError("CopyFile", path_);
}

ExeCopy::~ExeCopy() { ::DeleteFileA(path_.c_str()); }

void ExeCopy::ReplaceRcData(const char* name, std::span<const std::uint8_t> bytes) const {
  const std::vector<WORD> languages = testbed::RcDataLanguages(path_, name);
  UniqueResourceUpdate update(::BeginUpdateResourceA(path_.c_str(), FALSE));
  if (!update) testbed::ThrowLastError("BeginUpdateResource", path_);
  for (const WORD language : languages) {
    // A failed replacement throws the whole update away, so the copy stays whole.
    if (!::UpdateResourceA(update.get(), RT_RCDATA, name, language,
                           const_cast<std::uint8_t*>(bytes.data()),
                           static_cast<DWORD>(bytes.size()))) {
      testbed::ThrowLastError("UpdateResource", path_);
    }
  }
  if (!::EndUpdateResourceA(update.release(), FALSE))
    testbed::ThrowLastError("EndUpdateResource", path_);
}

}  // namespace e2e

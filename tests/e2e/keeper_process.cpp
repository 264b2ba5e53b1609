#include "tests/e2e/keeper_process.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "tests/e2e/desktop.h"

namespace e2e {

namespace {

// Starting a program under Wine takes about half a second; a cold prefix much longer.
constexpr auto kFormTimeout = 20s;

std::string& StoredKeeperPath() {
  static std::string path;
  return path;
}

[[noreturn]] void ThrowLastError(const std::string& call, const std::string& path) {
  throw std::runtime_error(call + " failed for " + path + ": error " +
                           std::to_string(::GetLastError()));
}

struct ModuleFree {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree>;

UniqueModule LoadAsData(const std::string& path) {
  UniqueModule module(::LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!module) ThrowLastError("LoadLibraryEx", path);
  return module;
}

std::vector<WORD> RcDataLanguages(const std::string& path, const char* name) {
  const UniqueModule module = LoadAsData(path);
  std::vector<WORD> languages;
  ::EnumResourceLanguagesA(
      module.get(), RT_RCDATA, name,
      [](HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR context) CALLBACK -> BOOL {
        reinterpret_cast<std::vector<WORD>*>(context)->push_back(language);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&languages));
  if (languages.empty()) throw std::runtime_error(path + " has no resource " + name);
  return languages;
}

}  // namespace

const std::string& KeeperPath() { return StoredKeeperPath(); }

void SetKeeperPath(const std::string& path) { StoredKeeperPath() = path; }

std::string WindowsPath(const std::string& path) {
  if (path.empty() || path.front() != '/') return path;
  std::string windows = "Z:" + path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

bool IsBox(HWND window) { return ClassName(window) == "#32770"; }

Box ReadBox(HWND window) {
  Box box;
  box.window = window;
  box.caption = WindowText(window);
  box.rect = ScreenRect(window);
  // Paint it now, so that its pixels can be read.
  ::RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  for (const HWND child : ChildrenOfClass(window, "Static")) {
    if (!::IsWindowVisible(child)) continue;
    const auto style = ::GetWindowLongPtrA(child, GWL_STYLE);
    if ((style & SS_TYPEMASK) == SS_ICON) {
      if (::SendMessageA(child, STM_GETICON, 0, 0) != 0) {
        box.icon = ScreenRect(child);
        box.icon_red_share = RedShare(*box.icon);
      }
    } else if (const std::string text = WindowText(child); !text.empty()) {
      box.text += (box.text.empty() ? "" : "\n") + text;
    }
  }
  for (const HWND child : ChildrenOfClass(window, "Button")) {
    if (!::IsWindowVisible(child)) continue;
    box.buttons.push_back(child);
    box.button_captions.push_back(WindowText(child));
  }
  return box;
}

std::vector<HWND> BoxesOf(DWORD process_id) {
  auto windows = VisibleWindowsOf(process_id);
  std::erase_if(windows, [](HWND window) { return !IsBox(window); });
  return windows;
}

std::optional<Box> WaitForBox(DWORD process_id, std::chrono::milliseconds timeout) {
  std::vector<HWND> boxes;
  if (!WaitUntil([&] { return !(boxes = BoxesOf(process_id)).empty(); }, timeout)) {
    return std::nullopt;
  }
  return ReadBox(boxes.front());
}

KeeperProcess::KeeperProcess(const std::string& path) : process_("\"" + path + "\"") {
  const DWORD process_id = ProcessId();
  std::vector<HWND> windows;
  WaitUntil([&] { return !(windows = VisibleWindowsOf(process_id)).empty(); }, kFormTimeout);
  if (windows.empty()) throw std::runtime_error(path + " showed no window");
  if (IsBox(windows.front())) {
    throw std::runtime_error(path +
                             " showed a box instead of its form: " + ReadBox(windows.front()).text);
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
  for (const HWND button : ChildrenOfClass(form_, "Button")) {
    if (WindowText(button) == caption) return button;
  }
  throw std::runtime_error("the form has no button " + caption);
}

bool KeeperProcess::Activate() const {
  if (::GetForegroundWindow() == form_) return true;
  // A spot of the client area left of and above both buttons.
  POINT spot{16, 16};
  ::ClientToScreen(form_, &spot);
  ClickAt(spot);
  return WaitUntil([&] { return ::GetForegroundWindow() == form_; }, 5s);
}

ExeCopy::ExeCopy(const std::string& source, std::string path) : path_(std::move(path)) {
  if (!::CopyFileA(source.c_str(), path_.c_str(), FALSE)) ThrowLastError("CopyFile", path_);
}

ExeCopy::~ExeCopy() { ::DeleteFileA(path_.c_str()); }

void ExeCopy::ReplaceRcData(const char* name, std::span<const std::uint8_t> bytes) const {
  const std::vector<WORD> languages = RcDataLanguages(path_, name);
  const HANDLE update = ::BeginUpdateResourceA(path_.c_str(), FALSE);
  if (update == nullptr) ThrowLastError("BeginUpdateResource", path_);
  bool updated = true;
  for (const WORD language : languages) {
    updated = updated && ::UpdateResourceA(update, RT_RCDATA, name, language,
                                           const_cast<std::uint8_t*>(bytes.data()),
                                           static_cast<DWORD>(bytes.size()));
  }
  // Ending the update discards it when a replacement failed, so the copy stays whole.
  if (!::EndUpdateResourceA(update, updated ? FALSE : TRUE) || !updated) {
    ThrowLastError("UpdateResource", path_);
  }
}

std::vector<std::uint8_t> ReadRcData(const std::string& exe_path, const char* name) {
  const UniqueModule module = LoadAsData(exe_path);
  const HRSRC found = ::FindResourceA(module.get(), name, RT_RCDATA);
  if (found == nullptr) ThrowLastError(std::string("FindResource ") + name, exe_path);
  const HGLOBAL loaded = ::LoadResource(module.get(), found);
  const auto* data = static_cast<const std::uint8_t*>(::LockResource(loaded));
  if (data == nullptr) ThrowLastError(std::string("LoadResource ") + name, exe_path);
  return {data, data + ::SizeofResource(module.get(), found)};
}

}  // namespace e2e

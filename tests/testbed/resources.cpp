/*
 * Maps an executable as data and copies out of it either the bytes of a raw-data resource or the
 * list of its languages. Both readers open the file through LoadAsData, and the module is freed
 * when they return, so results are copies and never pointers into it. Failures are raised as
 * std::runtime_error.
 */
#include "tests/testbed/resources.h"

#include <stdexcept>

#include "classlib/unique_handle.h"
#include "tests/testbed/window_lookup.h"

namespace testbed {

namespace {

using UniqueModule = classlib::UniqueResource<HMODULE, ::FreeLibrary>;

UniqueModule LoadAsData(const std::string& path) {
  // LOAD_LIBRARY_AS_DATAFILE maps the file without running its entry point or loading the
  // libraries it imports.
  UniqueModule module(::LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!module) ThrowLastError("LoadLibraryEx", path);
  return module;
}

// Called once per language found; the value returned tells the enumeration whether to go on.
BOOL CALLBACK AddLanguage(HMODULE /*module*/, LPCSTR /*type*/, LPCSTR /*name*/, WORD language,
                          LONG_PTR context) noexcept {
  return Collector<WORD>::From(context).Add(language);
}

}  // namespace

void ThrowLastError(const std::string& call, const std::string& path) {
  throw std::runtime_error(call + " failed for " + path + ": error " +
                           std::to_string(::GetLastError()));
}

std::vector<std::uint8_t> ReadRcData(const std::string& exe_path, const char* name) {
  const UniqueModule module = LoadAsData(exe_path);
  const HRSRC found = ::FindResourceA(module.get(), name, RT_RCDATA);
  if (found == nullptr) ThrowLastError(std::string("FindResource ") + name, exe_path);
  const HGLOBAL loaded = ::LoadResource(module.get(), found);
  const auto* data = static_cast<const std::uint8_t*>(::LockResource(loaded));
  if (data == nullptr) ThrowLastError(std::string("LoadResource ") + name, exe_path);
  // The pointer leads into the mapped module, so the bytes are copied into the vector before
  // `module` is freed at the end of the scope.
  return {data, data + ::SizeofResource(module.get(), found)};
}

std::vector<WORD> RcDataLanguages(const std::string& exe_path, const char* name) {
  const UniqueModule module = LoadAsData(exe_path);
  Collector<WORD> languages;
  ::EnumResourceLanguagesA(module.get(), RT_RCDATA, name, AddLanguage, languages.Context());
  auto found = languages.Take();
  // The enumeration's own result is not looked at: a missing resource shows as an empty list.
  if (found.empty()) throw std::runtime_error(exe_path + " has no resource " + name);
  return found;
}

}  // namespace testbed

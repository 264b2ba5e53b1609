#pragma once

// Drive D: for one run of a suite, holding the stand-in target as D:\Hi\Zantrel1.exe.
// Where D: is free, it is mapped, for the user's session and without administrator's
// rights, to a fresh folder (as subst maps one). Where D: is taken, that drive is used
// only when D:\Hi can be made there, and then only D:\Hi is removed afterwards; otherwise
// the run stops before its suite. What the run made is removed when the object goes.

#include <filesystem>
#include <string>

namespace runner {

class RunDrive {
 public:
  // Raises RunError, saying why in one line, where D: cannot be had.
  explicit RunDrive(const std::filesystem::path& stand_in);
  RunDrive(const RunDrive&) = delete;
  RunDrive& operator=(const RunDrive&) = delete;
  ~RunDrive();

  // What the run's D:\Hi is: "D: mapped to FOLDER", or "D:\Hi made on the drive D: (TARGET)".
  [[nodiscard]] const std::string& Description() const { return description_; }

 private:
  void MapToFreshFolder();
  void UseTakenDrive(const std::string& device);
  void Remove() noexcept;

  std::filesystem::path made_;  // removed afterwards, whole
  std::string mapping_;         // the mapping's target as the system holds it, if mapped
  std::string description_;
};

}  // namespace runner

#include "tests/runner/suite_job.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "tests/runner/run_error.h"

namespace runner {

namespace {

constexpr DWORD kEndStatus = 1;
constexpr DWORD kEndWaitMs = 10000;

// A process of the job that still runs, held so that its end can be waited for.
struct Leftover {
  classlib::UniqueHandle process;
  std::string image;
};

std::optional<Leftover> OpenRunning(DWORD id) {
  Leftover leftover{classlib::UniqueHandle(
                        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id)),
                    "still starting"};
  if (!leftover.process || ::WaitForSingleObject(leftover.process.get(), 0) != WAIT_TIMEOUT) {
    return std::nullopt;
  }
  char path[MAX_PATH * 2] = {};
  DWORD size = sizeof path;
  if (::QueryFullProcessImageNameA(leftover.process.get(), 0, path, &size)) leftover.image = path;
  return leftover;
}

// One of the runner's standard handles, made inheritable, or null where it has none.
HANDLE InheritableStandardHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

std::vector<DWORD> ProcessIds(HANDLE job) {
  constexpr std::size_t kMostListed = 1024;
  std::vector<char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) +
                           kMostListed * sizeof(ULONG_PTR));
  auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
  list->NumberOfAssignedProcesses = kMostListed;
  if (!::QueryInformationJobObject(job, JobObjectBasicProcessIdList, list,
                                   static_cast<DWORD>(buffer.size()), nullptr)) {
    return {};
  }
  std::vector<DWORD> ids;
  ids.reserve(list->NumberOfProcessIdsInList);
  for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
    ids.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
  }
  return ids;
}

}  // namespace

SuiteJob::SuiteJob(const std::string& command_line) : job_(::CreateJobObjectA(nullptr, nullptr)) {
  if (!job_) throw RunError("cannot create a job object: " + SystemError());
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
    throw RunError("cannot have the job end its processes when it closes: " + SystemError());
  }
  // The suite writes where the runner writes: to CTest's pipes, say, which a process
  // gets only by inheriting them. Started suspended, so that it joins the job before it
  // can start anything.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableStandardHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = InheritableStandardHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = InheritableStandardHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  std::string writable = command_line;
  if (!::CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &info)) {
    throw RunError("cannot start " + command_line + ": " + SystemError());
  }
  const classlib::UniqueHandle thread(info.hThread);
  suite_.reset(info.hProcess);
  if (!::AssignProcessToJobObject(job_.get(), suite_.get())) {
    const std::string error = SystemError();
    ::TerminateProcess(suite_.get(), kEndStatus);
    throw RunError("cannot put the suite in a job object: " + error);
  }
  ::ResumeThread(thread.get());
}

SuiteJob::~SuiteJob() {
  // Ended quietly where the run did not get as far as EndLeftovers.
  ::TerminateJobObject(job_.get(), kEndStatus);
}

std::optional<DWORD> SuiteJob::Wait(std::chrono::seconds timeout) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
  if (::WaitForSingleObject(suite_.get(), static_cast<DWORD>(ms)) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD status = 0;
  ::GetExitCodeProcess(suite_.get(), &status);
  return status;
}

void SuiteJob::EndLeftovers() noexcept {
  std::vector<Leftover> leftovers;
  try {
    for (const DWORD id : ProcessIds(job_.get())) {
      std::optional<Leftover> leftover = OpenRunning(id);
      if (!leftover) continue;
      std::fprintf(stderr, "suite_runner: ending process %lu (%s), left running by the suite\n",
                   static_cast<unsigned long>(id), leftover->image.c_str());
      leftovers.push_back(std::move(*leftover));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "suite_runner: cannot list the processes left in the job: %s\n",
                 error.what());
  }
  ::TerminateJobObject(job_.get(), kEndStatus);
  const ULONGLONG deadline = ::GetTickCount64() + kEndWaitMs;
  int still_running = 0;
  for (const Leftover& leftover : leftovers) {
    const ULONGLONG now = ::GetTickCount64();
    const auto wait = static_cast<DWORD>(now < deadline ? deadline - now : 0);
    if (::WaitForSingleObject(leftover.process.get(), wait) != WAIT_OBJECT_0) ++still_running;
  }
  if (still_running > 0) {
    std::fprintf(stderr,
                 "suite_runner: %d processes of the job still run %lu ms after it ended them\n",
                 still_running, static_cast<unsigned long>(kEndWaitMs));
  }
}

}  // namespace runner

#include "tests/runner/suite_job.h"

#include <cstdio>
#include <vector>

#include "tests/runner/run_error.h"

namespace runner {

namespace {

constexpr DWORD kEndStatus = 1;
constexpr int kEndPolls = 100;
constexpr DWORD kEndPollMs = 100;

std::string ImageName(DWORD id) {
  const classlib::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  char path[MAX_PATH * 2] = {};
  DWORD size = sizeof path;
  if (!process || !::QueryFullProcessImageNameA(process.get(), 0, path, &size)) return "?";
  return path;
}

DWORD ActiveProcesses(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (!::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, nullptr)) {
    return 0;
  }
  return accounting.ActiveProcesses;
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
  // Started suspended, so that it joins the job before it can start anything.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::string writable = command_line;
  if (!::CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &info)) {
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

SuiteJob::~SuiteJob() { EndLeftovers(); }

std::optional<DWORD> SuiteJob::Wait(std::chrono::seconds timeout) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
  if (::WaitForSingleObject(suite_.get(), static_cast<DWORD>(ms)) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD status = 0;
  ::GetExitCodeProcess(suite_.get(), &status);
  return status;
}

int SuiteJob::EndLeftovers() noexcept {
  if (ActiveProcesses(job_.get()) == 0) return 0;
  int ended = 0;
  for (const DWORD id : ProcessIds(job_.get())) {
    std::fprintf(stderr, "suite_runner: ending process %lu (%s), left running by the suite\n",
                 static_cast<unsigned long>(id), ImageName(id).c_str());
    ++ended;
  }
  ::TerminateJobObject(job_.get(), kEndStatus);
  for (int i = 0; i < kEndPolls && ActiveProcesses(job_.get()) > 0; ++i) ::Sleep(kEndPollMs);
  return ended;
}

}  // namespace runner

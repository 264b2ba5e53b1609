#pragma once

// The exit witness: a test library that a test loads into a running Keeper from outside
// (LoadExitWitness), with nothing in Keeper itself that asks for it. From then on it
// records, in a file of the test bed's drive, how the process ends:
//  - "loaded" once it has taken its place.
//  - "end STATUS THREADS" when Keeper ends itself at once (TerminateProcess): the status
//    it ends with and how many threads the process still had. The witness then holds the
//    end for a few watchdog cycles, with Keeper's form and application objects overwritten
//    as if they had been freed, before it lets the process end: a thread that uses either
//    in that time crashes.
//  - "crashed CODE THREAD" when a thread crashes (exception code in hex, thread id); the
//    thread stops where it stands. Under emulation a bad memory access comes through as
//    an illegal instruction (c000001d): qemu-user does not pass on the kind of fault.
//  - "detached" when the system's exit runs the libraries' detach notifications
//    (ExitProcess does, TerminateProcess does not).
// Once the process has begun to end, a launch of the target through the shell is held
// inside the shell call for good, so that the end meets watchdogs there and no more starts
// follow.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The witness's record, in the test bed's D:\Hi, a folder of the run's own wherever D: is.
inline constexpr char kExitRecordPath[] = "D:\\Hi\\exit_witness.log";
// The witness library's file name; it lies beside the test program.
inline constexpr char kExitWitnessFile[] = "exit_witness.dll";

struct ExitRecord {
  struct End {
    DWORD status = 0;
    DWORD threads = 0;
  };
  bool loaded = false;
  std::optional<End> end;
  bool detached = false;
  // "CODE in thread THREAD", one for each crash.
  std::vector<std::string> crashes;
};

// Deletes the record of an earlier process.
void ClearExitRecord();
// Loads the witness into `process` through a thread started there; throws, saying why,
// when it does not load.
void LoadExitWitness(HANDLE process);
// The record as the witness wrote it, for a failure's message.
std::string ExitRecordText();
// What the witness recorded; a line it does not know raises, naming it.
ExitRecord ReadExitRecord();

}  // namespace e2e

#pragma once

// What this process holds, measured the same way under Wine and on Windows. Wine 8's
// GetProcessHandleCount gives 0 and its PrivateUsage is not the committed memory, so
// neither may stand in for these.

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace testbed {

// Handle values are multiples of 4. Windows and Wine both hand out the lowest free slot of
// a process's handle table, so while a process holds N handles their values stay below
// about 4 * (N + the few closed in between). Our processes hold some tens of handles, a
// thousand or so with a leak injected on purpose: 16,384 slots leave room for ten times
// that and take a fraction of a second to probe.
inline constexpr std::uintptr_t kHighestProbedHandle = std::uintptr_t{1} << 16;

// How many values up to kHighestProbedHandle `is_open` says are open handles.
template <class IsOpen>
std::size_t CountOpenHandles(IsOpen is_open) noexcept {
  std::size_t count = 0;
  for (std::uintptr_t value = 4; value <= kHighestProbedHandle; value += 4) {
    if (is_open(reinterpret_cast<HANDLE>(value))) ++count;
  }
  return count;
}

// The open handles of this process, found by asking the handle table about every value.
inline std::size_t OpenHandleCount() noexcept {
  return CountOpenHandles([](HANDLE handle) {
    DWORD flags = 0;
    return ::GetHandleInformation(handle, &flags) != FALSE;
  });
}

// The open handles of another process, found by asking for a copy of every value; the
// process handle needs PROCESS_DUP_HANDLE.
inline std::size_t OpenHandleCountOf(HANDLE process) noexcept {
  return CountOpenHandles([process](HANDLE handle) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(process, handle, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
      return false;
    }
    ::CloseHandle(copy);
    return true;
  });
}

// What a process that keeps nothing may still leave behind over many launches of the
// target: two handles of chance, and one step of its heap's growth (Wine commits a
// heap's memory 64 KiB at a time).
inline constexpr long long kMostHandleRise = 2;
inline constexpr long long kMostMemoryGrowthBytes = 64LL * 1024;

// Whether two readings, taken after a warm-up and after many more launches, show a leak
// by those bounds.
inline bool HandlesLeaked(long long before, long long after) noexcept {
  return after - before > kMostHandleRise;
}
inline bool MemoryLeaked(long long before_bytes, long long after_bytes) noexcept {
  return after_bytes - before_bytes > kMostMemoryGrowthBytes;
}

// 64-bit sums: a 32-bit large-address-aware process can fill all of its 4 GiB.
struct AddressSpaceUse {
  std::uint64_t reserved_bytes = 0;           // address space that is not free
  std::uint64_t committed_private_bytes = 0;  // committed memory that is this process's own
};

// A walk over a process's address space with VirtualQueryEx; the process handle needs
// PROCESS_QUERY_INFORMATION.
inline AddressSpaceUse AddressSpaceUseOf(HANDLE process) noexcept {
  AddressSpaceUse use;
  MEMORY_BASIC_INFORMATION region{};
  std::uintptr_t address = 0;
  while (::VirtualQueryEx(process, reinterpret_cast<LPCVOID>(address), &region, sizeof region) ==
         sizeof region) {
    if (region.State != MEM_FREE) use.reserved_bytes += region.RegionSize;
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
      use.committed_private_bytes += region.RegionSize;
    }
    const std::uintptr_t next =
        reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;  // the top of the address space
    address = next;
  }
  return use;
}

inline AddressSpaceUse CurrentAddressSpaceUse() noexcept {
  return AddressSpaceUseOf(::GetCurrentProcess());
}

}  // namespace testbed

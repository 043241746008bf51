/*
 * Shares out a fixed number of bytes under the stop request's mutex: a caller blocks until its
 * share fits or a stop is set, and the end of its Reservation returns the bytes and wakes the
 * waiters.
 */
#include "memory_budget.h"

#include <stdexcept>
#include <string>

namespace projara {

std::optional<MemoryBudget::Reservation> MemoryBudget::Reserve(std::uint64_t bytes) {
  if (bytes > total_) {
    // The need is rounded up, so one byte over 512 MB reads as 513 MB, not 512.
    throw std::length_error("the photo needs " + std::to_string((bytes + (1 << 20) - 1) >> 20) +
                            " MB of memory to be decoded, more than the " + std::to_string(total_ >> 20) +
                            " MB allowed");
  }
  std::unique_lock lock(stop_.Mutex());
  // used_ never exceeds total_, so this subtraction cannot wrap, while used_ + bytes could.
  stop_.Changed().wait(lock, [&] { return stop_.IsSet() || total_ - used_ >= bytes; });
  if (stop_.IsSet()) return std::nullopt;
  used_ += bytes;
  return Reservation(*this, bytes);
}

std::uint64_t MemoryBudget::Used() {
  std::lock_guard lock(stop_.Mutex());
  return used_;
}

void MemoryBudget::Release(std::uint64_t bytes) noexcept {
  {
    std::lock_guard lock(stop_.Mutex());
    used_ -= bytes;
  }
  // Waiters need different amounts, so all are woken to test their own condition.
  stop_.Changed().notify_all();
}

}  // namespace projara

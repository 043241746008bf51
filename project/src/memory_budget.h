#pragma once
// The memory the picture stage's conversions share. Each conversion reserves what its photo will
// take before it decodes, and gives it back when it is done; one that finds too little free waits
// until others are done. The stage then stays within its budget whatever the photos claim, and a
// photo that cannot stream waits for room instead of allocating beside the others.

#include <cstdint>
#include <optional>

#include "stop_request.h"

namespace projara {

class MemoryBudget {
 public:
  // The budget of the picture stage: it holds for any number of workers.
  static constexpr std::uint64_t kPictureStageBytes = std::uint64_t{512} << 20;

  // Waits on stop's mutex and condition, so that a stop request wakes every waiting conversion.
  // stop must outlive the budget.
  MemoryBudget(std::uint64_t total, StopRequest& stop) noexcept : total_(total), stop_(stop) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Bytes taken from the budget until the reservation ends.
  class Reservation {
   public:
    Reservation(Reservation&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
    Reservation& operator=(Reservation&&) = delete;
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    ~Reservation() {
      if (budget_) budget_->Release(bytes_);
    }

   private:
    friend class MemoryBudget;
    Reservation(MemoryBudget& budget, std::uint64_t bytes) noexcept : budget_(&budget), bytes_(bytes) {}
    MemoryBudget* budget_;
    std::uint64_t bytes_;
  };

  // Waits until bytes are free and takes them; nullopt when a stop is requested first. Throws
  // std::length_error when bytes exceed the whole budget: such a photo can never be converted.
  std::optional<Reservation> Reserve(std::uint64_t bytes);
  // Bytes reserved now (for tests).
  std::uint64_t Used();

 private:
  void Release(std::uint64_t bytes) noexcept;

  const std::uint64_t total_;
  StopRequest& stop_;
  std::uint64_t used_ = 0;  // protected by stop_.Mutex()
};

}  // namespace projara

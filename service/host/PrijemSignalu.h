// tPrijemSignalu: receives the control signals of the service on one thread through a signalfd.
// The constructor blocks the signals in the calling thread, so it must run before any other
// thread is created (threads inherit the mask) and no thread ever gets them asynchronously.
// The signals stay blocked after destruction: a stop that arrives while the process is ending
// must not kill it with the default action.
//
// Thread-safety: Cekej belongs to one thread; Probud may be called from any thread.
// Ownership: owns the signalfd and an eventfd used for waking.
#pragma once

#include <initializer_list>
#include <optional>

#include "common/PopisovacSouboru.h"

namespace vendrel {

class tPrijemSignalu {
 public:
  // Throws tChyba when the signals cannot be blocked or the descriptors not created.
  explicit tPrijemSignalu(std::initializer_list<int> aSignaly);
  tPrijemSignalu(const tPrijemSignalu&) = delete;
  tPrijemSignalu& operator=(const tPrijemSignalu&) = delete;

  // Blocks until one of the signals arrives and returns its number, or returns empty once
  // Probud has been called (also when it was called before). Throws tChyba on a failed wait.
  std::optional<int> Cekej();

  // Makes the current and every later Cekej return empty. Never throws.
  void Probud() noexcept;

 private:
  tPopisovacSouboru fSignaly;
  tPopisovacSouboru fBuzeni;
};

}  // namespace vendrel

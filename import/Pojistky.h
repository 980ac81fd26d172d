// The checks that keep a unit that looks wrong from being committed, although every statement
// of it succeeded: staging that refused too many rows (the procedure would delete every
// subject whose row was refused), and an import that would shrink the country's register by
// more than the configured share (a list cut short at the provider deletes real subjects).
//
// Thread-safety: pure functions over plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "import/DavkovyZapis.h"

namespace vendrel {

// The import procedure's outputs.
struct tPoctyImportu {
  bool SmazanoVse = false;  // SmazanoVse = "y": everything was deleted first
  std::int32_t Celkem = 0;
  std::int32_t Smazano = 0;
  std::int32_t Ponechano = 0;
  std::int32_t Pridano = 0;
};

// The register of the unit's country and kind. The procedure's outputs say which old records
// went (deleted, a changed one among them) and which stayed, and what was added (a changed one
// again among them), so before = deleted + kept and after = kept + added; after a delete of
// everything first, deleted holds all old records and kept is 0. A negative output counts as 0.
struct tVelikostRegistru {
  std::int64_t Pred = 0;
  std::int64_t Po = 0;
};
tVelikostRegistru VelikostRegistru(const tPoctyImportu& aPocty);

// Why the staged rows must not be imported: none written while some failed, or the failed
// rows above aMaxProcent percent of the rows tried. Nothing when they may be.
std::optional<std::string> ChybaZapisu(const tVysledekZapisu& aZapis, std::int32_t aMaxProcent);

// A shrink beyond the bound: the sizes and the bound.
struct tZmenseni {
  tVelikostRegistru Velikost;
  std::int32_t MezProcent = 0;
};

// The shrink when the register would lose more than aMaxProcent percent of its records; never
// for a register that was empty before, nor with aMaxProcent 100 or more.
std::optional<tZmenseni> ZmenseniNadMez(const tPoctyImportu& aPocty, std::int32_t aMaxProcent);

// The message of a unit the guard stops, and the protocol line of one /FORCE lets through.
std::string TextOdmitnuti(const tZmenseni& aZmenseni);
std::string TextObejiti(const tZmenseni& aZmenseni);

}  // namespace vendrel

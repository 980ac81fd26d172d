// The two lists a country has, active and defunct subjects, and their labels: the one place for
// them, read by the database contract, the import run's protocol lines, /STATUS and the
// monitoring texts. Thread-safety: constants.
#pragma once

namespace vendrel {

enum class tDruhSeznamu { Aktivni, Zanikle };

// "aktivní" / "zaniklé": the short label of STATUS= lines and /NAGIOS.
constexpr const char* NazevDruhu(tDruhSeznamu aDruh) {
  return aDruh == tDruhSeznamu::Aktivni ? "aktivní" : "zaniklé";
}

// "aktivní subjekty" / "zaniklé subjekty": the label of protocol and journal lines.
constexpr const char* PopisDruhu(tDruhSeznamu aDruh) {
  return aDruh == tDruhSeznamu::Aktivni ? "aktivní subjekty" : "zaniklé subjekty";
}

}  // namespace vendrel

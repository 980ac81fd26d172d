#include "common/MapovanaPamet.h"

#include <sys/mman.h>

#include "common/Chyba.h"

namespace vendrel {
namespace {

constexpr std::size_t kHugePageB = std::size_t{2} << 20;

// Whole huge pages, so that the kernel can back all of a block with them.
std::size_t Zaokrouhli(std::size_t aVelikost) {
  if (aVelikost > static_cast<std::size_t>(-1) - kHugePageB) throw tChyba("insufficient memory");
  return (aVelikost + kHugePageB - 1) / kHugePageB * kHugePageB;
}

void* Over(void* aBlok, std::size_t aVelikost) {
  if (aBlok == MAP_FAILED) throw tChyba("insufficient memory");
  // Only advice: without huge pages (disabled, or an older kernel) the block works the same.
  (void)madvise(aBlok, aVelikost, MADV_HUGEPAGE);
  return aBlok;
}

}  // namespace

void* MapujBlok(std::size_t aVelikost) {
  const std::size_t velikost = Zaokrouhli(aVelikost);
  return Over(mmap(nullptr, velikost, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0),
              velikost);
}

void UvolniBlok(void* aBlok, std::size_t aVelikost) noexcept {
  // The size was rounded without overflow when the block was mapped. munmap fails only for a
  // range that was never mapped: nothing to release then.
  if (aBlok != nullptr) (void)munmap(aBlok, (aVelikost + kHugePageB - 1) / kHugePageB * kHugePageB);
}

tMapovanaPamet::~tMapovanaPamet() {
  UvolniBlok(fData, fKapacita);
}

void tMapovanaPamet::Zvetsi(std::size_t aKapacita) {
  if (aKapacita <= fKapacita) return;
  if (fData == nullptr) {
    const std::size_t velikost = Zaokrouhli(aKapacita);
    fData = static_cast<char*>(MapujBlok(velikost));
    fKapacita = velikost;
    return;
  }
  const std::size_t nova = Zaokrouhli(aKapacita);
  fData = static_cast<char*>(Over(mremap(fData, fKapacita, nova, MREMAP_MAYMOVE), nova));
  fKapacita = nova;
}

}  // namespace vendrel

// Large blocks of anonymous memory mapped straight from the kernel, for large transient data
// such as an inflated list or its items (tens of MB). Such blocks ask for transparent huge
// pages, which spares most of the page faults a fresh heap block of that size takes, and a
// growing block moves page mappings instead of copying bytes (mremap). Content starts
// uninitialised. Thread-safe functions; a tMapovanaPamet object has one owner.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace vendrel {

// Maps a block of at least aVelikost bytes (whole huge pages); throws tChyba
// ("insufficient memory") when the kernel refuses. Released with UvolniBlok and the same size.
void* MapujBlok(std::size_t aVelikost);
void UvolniBlok(void* aBlok, std::size_t aVelikost) noexcept;

// A growable mapped block. Movable, not copyable; the mapping is released in the destructor.
class tMapovanaPamet {
 public:
  tMapovanaPamet() = default;
  ~tMapovanaPamet();
  tMapovanaPamet(const tMapovanaPamet&) = delete;
  tMapovanaPamet& operator=(const tMapovanaPamet&) = delete;
  tMapovanaPamet(tMapovanaPamet&& aJiny) noexcept
      : fData(std::exchange(aJiny.fData, nullptr)), fKapacita(std::exchange(aJiny.fKapacita, 0)) {}
  // The block held so far is released at once.
  tMapovanaPamet& operator=(tMapovanaPamet&& aJiny) noexcept {
    tMapovanaPamet odchazi(std::move(aJiny));
    std::swap(fData, odchazi.fData);
    std::swap(fKapacita, odchazi.fKapacita);
    return *this;
  }

  char* Data() const { return fData; }
  std::size_t Kapacita() const { return fKapacita; }

  // Makes the block at least aKapacita bytes long, keeping its content; Data() may change.
  // Throws tChyba ("insufficient memory") when the kernel refuses.
  void Zvetsi(std::size_t aKapacita);

 private:
  char* fData = nullptr;
  std::size_t fKapacita = 0;
};

// An allocator for containers that may grow large: blocks of 4 MiB and more are mapped
// (MapujBlok), smaller ones come from the heap. Stateless; all instances are equal.
template <class T>
struct tAlokatorVelkychBloku {
  using value_type = T;
  static constexpr std::size_t kMapovatOdB = std::size_t{4} << 20;

  tAlokatorVelkychBloku() = default;
  template <class U>
  tAlokatorVelkychBloku(const tAlokatorVelkychBloku<U>&) noexcept {}

  T* allocate(std::size_t aPocet) {
    const std::size_t bajtu = aPocet * sizeof(T);
    if (bajtu < kMapovatOdB) return std::allocator<T>().allocate(aPocet);
    if (aPocet > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(MapujBlok(bajtu));
  }
  void deallocate(T* aBlok, std::size_t aPocet) noexcept {
    const std::size_t bajtu = aPocet * sizeof(T);
    if (bajtu < kMapovatOdB) {
      std::allocator<T>().deallocate(aBlok, aPocet);
    } else {
      UvolniBlok(aBlok, bajtu);
    }
  }
  template <class U>
  bool operator==(const tAlokatorVelkychBloku<U>&) const noexcept {
    return true;
  }
};

}  // namespace vendrel

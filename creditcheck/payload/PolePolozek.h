// The storage of an item list: records by value in one block of tAlokatorVelkychBloku, with the
// few operations of std::vector the lists use (same names, same growth). What std::vector lacks
// is PridejDoMista: a record written into room made beforehand, which the parse of a million
// lines needs inlined; GCC keeps std::vector::push_back a call of its own (about 3 ms of a
// 17 ms parse). A plain value: copies are deep. Not thread-safe: one owner at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "common/MapovanaPamet.h"

namespace vendrel {

template <class T>
class tPolePolozek {
  // Growth moves the records; a move that could fail would leave them half moved.
  static_assert(std::is_nothrow_move_constructible_v<T>);

 public:
  using value_type = T;

  tPolePolozek() = default;
  // Delegating first: a copy that fails halfway releases what it made.
  tPolePolozek(const tPolePolozek& aJine) : tPolePolozek() {
    reserve(aJine.size());
    for (const T& x : aJine) PridejDoMista(x);
  }
  tPolePolozek(tPolePolozek&& aJine) noexcept { swap(aJine); }
  tPolePolozek& operator=(tPolePolozek aJine) noexcept {
    swap(aJine);
    return *this;
  }
  ~tPolePolozek() {
    clear();
    if (fZacatek != nullptr) tAlokatorVelkychBloku<T>().deallocate(fZacatek, capacity());
  }

  std::size_t size() const noexcept { return static_cast<std::size_t>(fKonec - fZacatek); }
  std::size_t capacity() const noexcept { return static_cast<std::size_t>(fMez - fZacatek); }
  const T* begin() const noexcept { return fZacatek; }
  const T* end() const noexcept { return fKonec; }
  const T& operator[](std::size_t aIndex) const noexcept { return fZacatek[aIndex]; }
  T& back() noexcept { return fKonec[-1]; }

  void clear() noexcept {
    std::destroy(fZacatek, fKonec);
    fKonec = fZacatek;
  }
  void reserve(std::size_t aKapacita) {
    if (aKapacita > capacity()) Presun(aKapacita);
  }
  void swap(tPolePolozek& aJine) noexcept {
    std::swap(fZacatek, aJine.fZacatek);
    std::swap(fKonec, aJine.fKonec);
    std::swap(fMez, aJine.fMez);
  }

  // The record T{aArgs...} behind the last; size() must be below capacity().
  template <class... TArgs>
  T& PridejDoMista(TArgs&&... aArgs) {
    T* const novy = ::new (static_cast<void*>(fKonec)) T{std::forward<TArgs>(aArgs)...};
    ++fKonec;
    return *novy;
  }

  template <class... TArgs>
  T& emplace_back(TArgs&&... aArgs) {
    if (fKonec == fMez) {
      // aArgs may refer to a record of this list, which the growth moves.
      T novy{std::forward<TArgs>(aArgs)...};
      Presun(std::max<std::size_t>(1, 2 * size()));
      return PridejDoMista(std::move(novy));
    }
    return PridejDoMista(std::forward<TArgs>(aArgs)...);
  }
  void push_back(const T& aPolozka) { emplace_back(aPolozka); }
  void push_back(T&& aPolozka) { emplace_back(std::move(aPolozka)); }
  void pop_back() noexcept { std::destroy_at(--fKonec); }

 private:
  // Into a new block of aKapacita records.
  void Presun(std::size_t aKapacita) {
    T* const novy = tAlokatorVelkychBloku<T>().allocate(aKapacita);
    std::uninitialized_move(fZacatek, fKonec, novy);
    const std::size_t pocet = size();
    clear();
    if (fZacatek != nullptr) tAlokatorVelkychBloku<T>().deallocate(fZacatek, capacity());
    fZacatek = novy;
    fKonec = novy + pocet;
    fMez = novy + aKapacita;
  }

  T* fZacatek = nullptr;
  T* fKonec = nullptr;
  T* fMez = nullptr;  // the end of the block
};

}  // namespace vendrel

// The protocol writer: appends Czech text lines to one plain-text file in Windows-1250 with
// CR LF line ends, each optionally preceded by a local time stamp "yyyy-mm-dd hh:nn:ss" (with
// ".zzz" milliseconds when ZapisovatMs is set). Without a file every write is silently dropped.
//
// Thread-safety: every operation except ZapisovatMs holds the object's own lock for its whole
// duration, so lines of different threads never interleave and a line stamped earlier is also
// written earlier. ZapisovatMs is meant to be set before writing starts.
//
// The open file carries an exclusive advisory lock (flock): a second writer that opens the same
// file, in this process or another, fails to get it and is left without a file. Readers are
// never blocked. Every line goes straight to the file with write(2); nothing is buffered.
// Only a regular file is written: a symlink (as the last part of the name), a FIFO or a device
// leaves the writer without a file. A file it creates has the mode 0640 (less by the umask); an
// existing file of its own user loses the access of others, who could otherwise take its lock.
//
// Ownership: the object owns its file descriptor and closes it in the destructor or when another
// file is set. The clock passed in must outlive the object. GlobalniProtokol() is the one
// process-wide instance; it lives until the process's static destruction, after the worker
// has ended.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/Hodiny.h"

namespace vendrel {

class tProtokol {
 public:
  explicit tProtokol(const tHodiny& aHodiny = SystemoveHodiny());
  ~tProtokol();
  tProtokol(const tProtokol&) = delete;
  tProtokol& operator=(const tProtokol&) = delete;

  // Closes the current file and opens aSoubor for appending, creating it when it does not
  // exist. An empty name, a file that cannot be opened or created, or one that another writer
  // holds leaves the writer without a file (an existing file is never emptied). Never throws;
  // JmenoSouboru tells whether a file is open.
  void NastavSouborProZapis(const std::string& aSoubor);

  // The name the open file was set with, unchanged, or "" when there is no file.
  std::string JmenoSouboru() const;

  // Opens the name last set again by the same rules, creating it when it is gone, so that after
  // a log rotation (the file renamed, maybe a new one made) later lines go to the file now of
  // that name; when the name still leads to the open file, that file and its lock are kept.
  // Also retries a name that could not be opened before. Lines written meanwhile by other
  // threads land whole in the old or in the new file. Returns whether a file is open. Never
  // throws.
  bool Znovuotevri();

  // Appends aText and CR LF; with aZapsatCas and a non-empty text the time stamp and a blank
  // come first. An empty text gives an empty line without a time stamp.
  void WriteString(std::string_view aText, bool aZapsatCas);

  // With aZapsatCas a line holding only the time stamp, then every string as a line of its own.
  void WriteStringList(const std::vector<std::string>& aRadky, bool aZapsatCas);

  bool ZapisovatMs() const { return fZapisovatMs.load(std::memory_order_relaxed); }
  void NastavZapisovatMs(bool aZapisovatMs) {
    fZapisovatMs.store(aZapisovatMs, std::memory_order_relaxed);
  }

 private:
  // Owns one file descriptor; -1 when empty.
  class tSoubor {
   public:
    tSoubor() = default;
    explicit tSoubor(int aFd) : fFd(aFd) {}
    ~tSoubor() { Zavri(); }
    tSoubor(const tSoubor&) = delete;
    tSoubor& operator=(const tSoubor&) = delete;
    tSoubor(tSoubor&& aJiny) noexcept : fFd(aJiny.fFd) { aJiny.fFd = -1; }
    tSoubor& operator=(tSoubor&& aJiny) noexcept;
    int fd() const { return fFd; }
    void Zavri();

   private:
    int fFd = -1;
  };

  // Opens aSoubor, or creates it when no such name exists; empty on every failure.
  static tSoubor Otevri(const std::string& aSoubor);
  // Keeps aFd when it is a regular file whose lock it gets; closes it otherwise.
  static tSoubor Prevezmi(int aFd);

  // REQUIRES: cs held.
  void OtevriNastaveny();
  void ZapisCasovouZnacku(std::string_view aPripona);
  void Zapis(std::string_view aUtf8);

  const tHodiny& fHodiny;
  tSoubor Data;
  std::string fJmeno;           // of the open file; "" without one
  std::string fNastaveneJmeno;  // last set, kept for Znovuotevri even when the open failed
  mutable std::mutex cs;
  std::atomic<bool> fZapisovatMs{false};
};

// The process-wide protocol writer, created without a file at its first use.
tProtokol& GlobalniProtokol();

}  // namespace vendrel

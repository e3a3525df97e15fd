// The miniport's settings store: named values of raw bytes, keyed by the UTF-16 name the
// control request carries, optionally kept in a .reg file that every change rewrites.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/reg_file.h"
#include "files/file_lock.h"
#include "files/file_place.h"

namespace board {

class SettingsStore {
  public:
    using Bytes = ValueBytes;
    using Values = ValueMap;

    std::optional<Bytes> get(const std::u16string& name) const;
    // Stores the value; with a backing file the file is rewritten first, unless the value is
    // stored already (then nothing is written, and a read-only file is no error). When that fails,
    // files::FileError is thrown and the failure is kept for save_failures(); the store is left as
    // it was unless the error says the file was replaced all the same (replaced()), in which case
    // the value counts as stored, so that the store and the file never disagree.
    void put(const std::u16string& name, Bytes value);
    const Values& values() const { return contents_.values; }

    // Convenience for the tool and tests: ASCII names (one code unit per byte), numbers, texts.
    static std::u16string name(const std::string& ascii);
    void put_number(const std::string& name, uint32_t value);
    void put_text(const std::string& name, const std::string& text);
    std::optional<uint32_t> number(const std::string& name) const;
    std::optional<Bytes> bytes(const std::string& name) const;
    // Removes a value (tests use it to make one missing); true when there was one.
    bool erase(const std::string& name);

    // How long open() waits for the lock another process holds; 3 s unless set.
    void set_lock_wait(std::chrono::milliseconds wait) { lock_wait_ = wait; }
    // Makes path the backing file. The path is resolved once, here (files::FilePlace), and
    // every later read, lock and save is made at that place, whatever becomes of its links.
    // Anything there that is not a regular file is refused before anything is made. Its lock
    // is taken first (shared when only reading, and then every put is refused), waiting up
    // to the lock wait for another process that holds it (files::FileInUse after that).
    // Opened for writing, a file with more than one hard link is refused (each name would
    // have its own lock), and the temporary files a killed writer left beside it are removed;
    // its values are read when it exists (files::FileError when it cannot be read or parsed,
    // the store then unchanged); and every later put rewrites it. Whether the file may be
    // written is found out here: when it may not, every put is refused before anything is
    // written. A missing directory is such a refusal, not an error of the open.
    void open(const std::string& path, bool only_reading = false);
    // Sets a value in memory only; it reaches the file with the next rewrite.
    void put_unsaved(const std::u16string& name, Bytes value);
    // Rewrites the backing file now when put_unsaved changed a value since the last rewrite
    // (nothing without a file); throws files::FileError on failure.
    void save();
    const std::optional<std::string>& path() const { return path_; }
    // The saves that failed since the last call, oldest first, each as
    // "<file>: cannot save the settings: <reason>".
    std::vector<std::string> take_save_failures() { return std::exchange(save_failures_, {}); }
    // How many writes reached the backing file so far, those among them whose save failed
    // only after the file held them (its directory not synced) too.
    uint64_t saves() const { return saves_; }
    // How many writes the backing file did not take: refused, or failed before it held them.
    uint64_t refused_saves() const { return refused_saves_; }
    // The key the values are written under.
    const std::u16string& key() const { return contents_.key; }

  private:
    // The reason no save may be made now, if any.
    std::optional<std::string> why_not_saved() const;
    // Writes changed to the file and makes it the store's contents, as put() says.
    void save_as(RegFile changed);

    RegFile contents_;
    std::optional<std::string> path_;
    std::optional<files::FilePlace> place_;  // nothing: its directory does not exist
    std::optional<files::FileLock> lock_;
    std::optional<std::string> unwritable_;  // why the file may not be written
    bool unsaved_ = false;                   // put_unsaved changed what the file holds
    // Long enough for another tool process's command to end; short enough that a script left
    // running elsewhere is reported instead of waited for.
    std::chrono::milliseconds lock_wait_{3000};
    std::vector<std::string> save_failures_;
    uint64_t saves_ = 0;
    uint64_t refused_saves_ = 0;
};

}  // namespace board

#include "board/settings_store.h"

#include "files/little_endian.h"
#include "files/temporary_file.h"

#include <sys/stat.h>

#include <chrono>
#include <utility>

namespace board {

std::optional<SettingsStore::Bytes> SettingsStore::get(const std::u16string& name) const {
    auto it = contents_.values.find(name);
    if (it == contents_.values.end()) return std::nullopt;
    return it->second;
}

void SettingsStore::put(const std::u16string& name, Bytes value) {
    // A value stored again as it is changes nothing, and a read-only file is no reason to fail.
    if (auto it = contents_.values.find(name); it != contents_.values.end() && it->second == value)
        return;
    if (path_) {
        RegFile changed = contents_;
        changed.values[name] = std::move(value);
        save_as(std::move(changed));
        return;
    }
    contents_.values[name] = std::move(value);
}

std::optional<std::string> SettingsStore::why_not_saved() const {
    if (unwritable_) return unwritable_;
    if (lock_ && lock_->mode() == files::FileLock::Mode::Shared)
        return "it was opened for reading only";
    if (lock_ && !lock_->StillAtItsName())
        return "its lock file was deleted while this process held it, so another process may "
               "be writing it";
    return std::nullopt;
}

void SettingsStore::save_as(RegFile changed) {
    try {
        if (const std::optional<std::string> why = why_not_saved())
            throw files::FileError(*path_, *why);
        WriteRegFile(*place_, changed);
        unsaved_ = false;
        ++saves_;
    } catch (const files::FileError& e) {
        if (e.replaced()) {
            contents_ = std::move(changed);
            ++saves_;
        } else {
            ++refused_saves_;
        }
        save_failures_.push_back(*path_ + ": cannot save the settings: " + e.reason());
        throw;
    }
    contents_ = std::move(changed);
}

void SettingsStore::put_unsaved(const std::u16string& name, Bytes value) {
    if (auto it = contents_.values.find(name); it != contents_.values.end() && it->second == value)
        return;
    contents_.values[name] = std::move(value);
    unsaved_ = true;
}

namespace {

// Refuses what is at place when it is no regular file, before a lock file is made beside it.
void RefuseAnythingButAFile(const files::FilePlace& place) {
    const std::optional<struct stat> there = place.Look();
    if (!there || S_ISREG(there->st_mode)) return;
    if (S_ISDIR(there->st_mode)) throw files::FileError(place.path(), "is a directory");
    throw files::FileError(place.path(), "is not a regular file");
}

}  // namespace

void SettingsStore::open(const std::string& path, bool only_reading) {
    if (path.empty()) throw files::FileError(path, "an empty file name");
    std::optional<files::FilePlace> place;
    try {
        place.emplace(files::FilePlace::Resolve(path));
    } catch (const files::NoDirectory& e) {
        // Nothing to read, and every save refused: the command still runs.
        path_ = path;
        unwritable_ = e.reason();
        return;
    }
    RefuseAnythingButAFile(*place);
    // Held in a local until the open succeeds: a refused file keeps no lock.
    std::optional<files::FileLock> lock = files::FileLock::acquire(
        *place, only_reading ? files::FileLock::Mode::Shared : files::FileLock::Mode::Exclusive,
        lock_wait_);
    if (!only_reading) {
        // One name to one lock: another name of the same file would take a lock of its own.
        const std::optional<struct stat> info = place->Look();
        if (info && S_ISREG(info->st_mode) && info->st_nlink > 1)
            throw files::FileError(path, files::NamesReason(*info));
        // No other writer is at work under this lock: what temporaries are left, a killed
        // process left.
        if (lock) files::RemoveStaleTemporaries(*place);
    }
    std::optional<RegFile> file = ReadRegFile(*place);
    if (file) {
        for (auto& [name, bytes] : file->values)
            contents_.values[name] = std::move(bytes);
        contents_.key = std::move(file->key);
    }
    path_ = path;
    unwritable_ = files::WhyNotWritable(*place);
    place_ = std::move(place);
    lock_ = std::move(lock);
}

void SettingsStore::save() {
    if (!path_ || !unsaved_) return;
    try {
        save_as(contents_);
    } catch (const files::FileError& e) {
        save_failures_.pop_back();  // reported by this error instead
        throw files::FileError(*path_, "cannot save the settings: " + e.reason(), e.replaced());
    }
}

std::u16string SettingsStore::name(const std::string& ascii) {
    std::u16string out;
    for (char c : ascii)
        out.push_back(static_cast<unsigned char>(c));
    return out;
}

void SettingsStore::put_number(const std::string& n, uint32_t value) {
    put(name(n), files::LittleEndianBytes32(value));
}

void SettingsStore::put_text(const std::string& n, const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    put(name(n), std::move(bytes));
}

std::optional<uint32_t> SettingsStore::number(const std::string& n) const {
    auto v = get(name(n));
    if (!v || v->size() != 4) return std::nullopt;
    return files::LittleEndian32(v->data());
}

std::optional<SettingsStore::Bytes> SettingsStore::bytes(const std::string& n) const {
    return get(name(n));
}

bool SettingsStore::erase(const std::string& n) {
    return contents_.values.erase(name(n)) != 0;
}

}  // namespace board

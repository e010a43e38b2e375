// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_signals.h"
#include "new_file_check.h"

namespace pc {

namespace {

// The temporary files being written, so that a signal that ends the program
// removes them (unlink is safe inside a signal handler).
constexpr int registry_capacity = 16;
std::atomic<char *> registry[registry_capacity];

void remove_temporaries() {
    for (auto &slot : registry)
        if (char *path = slot.load()) unlink(path);
}

int register_temporary(const std::string &path) {
    signals_restore_on_end(remove_temporaries);
    char *copy = strdup(path.c_str());
    for (int i = 0; copy && i < registry_capacity; ++i) {
        char *expected = nullptr;
        if (registry[i].compare_exchange_strong(expected, copy)) return i;
    }
    free(copy);
    return -1;
}

void unregister_temporary(int slot) {
    if (slot >= 0) free(registry[slot].exchange(nullptr));
}

std::string folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where an output's file goes: the target, or the file at the end of a
// chain of symbolic links, existing or not (the links stay links, and the
// file they name is made as a shell's redirection would make it).
struct Place {
    std::string path;
    bool exists = false;
    bool in_place = false; // not a regular file: written where it is
    struct stat info = {};
    int error = 0; // why no file can go there (links that go round), as errno
};

// How many links a chain may pass through, as the system counts them.
constexpr int most_link_hops = 40;

Place place_of(const std::string &target) {
    Place place;
    place.path = target;
    for (int hops = 0;; ++hops) {
        struct stat link;
        if (lstat(place.path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
        if (hops == most_link_hops) {
            place.error = ELOOP;
            return place;
        }
        char to[PATH_MAX];
        ssize_t length = readlink(place.path.c_str(), to, sizeof to);
        if (length <= 0 || size_t(length) == sizeof to) break;
        std::string next(to, static_cast<size_t>(length));
        place.path = next[0] == '/' ? next : folder_of(place.path) + "/" + next;
    }
    if (stat(place.path.c_str(), &place.info) != 0) return place;
    place.exists = true;
    place.in_place = !S_ISREG(place.info.st_mode);
    return place;
}

// Why the file of `place` could not be made or take its name, as errno, or
// 0: a name longer than its folder takes fails only at the end, when the
// finished file is renamed, so it is refused at the start.
int place_error(const Place &place) {
    if (place.error != 0 || place.exists) return place.error;
    long longest = pathconf(folder_of(place.path).c_str(), _PC_NAME_MAX);
    if (longest > 0 && name_of(place.path).size() > size_t(longest)) return ENAMETOOLONG;
    return 0;
}

// A file that replaces another keeps its owner and group where the user may
// give them (root may; others keep their own, or give the group alone when
// they are in it), then its permissions.
void take_owner_and_mode(int fd, const struct stat &earlier) {
    if (fchown(fd, earlier.st_uid, earlier.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) != 0) {
        // The writer's own owner and group stay.
    }
    fchmod(fd, earlier.st_mode & 07777);
}

// Writes the file at `from` into the file at `to` in place, as cp does, so
// that every hard link of `to` gets it; false (errno set) on failure.
bool copy_into(const std::string &from, const std::string &to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    int out = in < 0 ? -1 : open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    int failure = out < 0 ? errno : 0;
    char buffer[64 * 1024];
    while (failure == 0) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failure = errno;
        for (ssize_t done = 0; failure == 0 && done < got;) {
            ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put > 0)
                done += put;
            else if (put == 0)
                failure = EIO;
            else if (errno != EINTR)
                failure = errno;
        }
    }
    if (failure == 0 && fsync(out) != 0) failure = errno;
    if (out >= 0 && close(out) != 0 && failure == 0) failure = errno;
    if (in >= 0) close(in);
    errno = failure;
    return failure == 0;
}

// The name part of a temporary name, short enough that the whole name fits
// in a folder's entry: a longer name keeps its beginning and ends in a hash
// of the whole, so that two long names stay apart.
std::string name_part(const std::string &name, size_t room) {
    if (name.size() <= room) return name;
    uint64_t hash = 14695981039346656037u; // 64-bit FNV-1a
    for (unsigned char c : name)
        hash = (hash ^ c) * 1099511628211u;
    char tail[18];
    snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
    std::string part = name.substr(0, room - strlen(tail));
    part += tail;
    return part;
}

std::string temporary_beside(const std::string &path, pid_t pid) {
    const std::string folder = folder_of(path);
    std::string ending = ".";
    ending += std::to_string(pid);
    ending += ".tmp";
    std::string temporary = folder == "/" ? std::string() : folder;
    temporary += "/.";
    temporary += name_part(name_of(path), NAME_MAX - 1 - ending.size());
    temporary += ending;
    return temporary;
}

std::string cannot(const char *doing, const std::string &target) {
    return std::string("cannot ") + doing + " " + target + ": " + strerror(errno);
}

} // namespace

std::unique_ptr<OutputFile> OutputFile::create(const std::string &target, std::string &error) {
    // A file that grows past the size limit fails its write with EFBIG, as
    // on a full disk, instead of ending the program.
    signal(SIGXFSZ, SIG_IGN);
    Place place = place_of(target);
    if (int why = place_error(place)) {
        errno = why;
        error = cannot("create", target);
        return nullptr;
    }
    if (place.in_place) {
        // A pipe is refused before an open that could wait for a reader.
        std::string why = why_not_written_in_place(place.info.st_mode);
        if (!why.empty()) {
            error = "cannot create " + target + ": " + why;
            return nullptr;
        }
        int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            error = cannot("create", target);
            return nullptr;
        }
        if (lseek(fd, 0, SEEK_CUR) < 0) {
            close(fd);
            error = "cannot create " + target + ": " + device_cannot_seek;
            return nullptr;
        }
        return std::unique_ptr<OutputFile>(new OutputFile(fd, target, "", false));
    }
    std::string temporary = temporary_beside(place.path, getpid());
    int slot = register_temporary(temporary);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Left behind by a killed run that had this process's number.
        unlink(temporary.c_str());
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        error = cannot("create", target);
        unregister_temporary(slot);
        return nullptr;
    }
    if (place.exists) take_owner_and_mode(fd, place.info);
    auto file = std::unique_ptr<OutputFile>(new OutputFile(fd, target, temporary, place.exists));
    file->place_ = place.path;
    file->copied_in_ = place.exists && place.info.st_nlink > 1;
    file->registry_slot_ = slot;
    return file;
}

OutputFile::OutputFile(int fd, std::string target, std::string temporary, bool replaces)
    : fd_(fd), target_(std::move(target)), place_(target_), temporary_(std::move(temporary)),
      replaces_(replaces) {}

OutputFile::~OutputFile() {
    close_file();
    if (!temporary_.empty()) unlink(temporary_.c_str());
    unregister_temporary(registry_slot_);
}

void OutputFile::fail(const char *doing) {
    if (failure_.empty()) failure_ = cannot(doing, target_);
}

void OutputFile::close_file() {
    if (fd_ < 0) return;
    if (close(fd_) != 0) fail("write");
    fd_ = -1;
}

bool OutputFile::flush() {
    const unsigned char *at = buffer_;
    while (buffered_ > 0 && !failed()) {
        ssize_t done = ::write(fd_, at, buffered_);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (done == 0) errno = EIO;
            fail("write");
            break;
        }
        at += done;
        buffered_ -= static_cast<size_t>(done);
    }
    buffered_ = 0;
    return !failed();
}

void OutputFile::write(const void *bytes, size_t count) {
    const unsigned char *from = static_cast<const unsigned char *>(bytes);
    while (count > 0 && !failed()) {
        size_t room = sizeof buffer_ - buffered_;
        size_t part = count < room ? count : room;
        memcpy(buffer_ + buffered_, from, part);
        buffered_ += part;
        position_ += part;
        from += part;
        count -= part;
        if (buffered_ == sizeof buffer_) flush();
    }
}

size_t OutputFile::read(void *bytes, size_t count) {
    if (!flush()) return 0;
    ssize_t got;
    do {
        got = ::read(fd_, bytes, count);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return 0;
    position_ += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
}

void OutputFile::seek(uint64_t offset) {
    if (!flush()) return;
    if (position_ > length_) length_ = position_;
    if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        fail("write");
        return;
    }
    position_ = offset;
}

bool OutputFile::complete() {
    if (fd_ < 0) return !failed();
    flush();
    // Only then may the earlier file go: the new one is on the disk.
    if (replaces_ && !failed() && fsync(fd_) != 0) fail("write");
    close_file();
    return !failed();
}

bool OutputFile::commit() {
    if (!complete()) return false;
    if (temporary_.empty()) return true;
    if (copied_in_) {
        if (!copy_into(temporary_, place_)) {
            fail("write");
            return false;
        }
        return true; // the temporary file goes with the output
    }
    if (rename(temporary_.c_str(), place_.c_str()) != 0) {
        fail("replace");
        return false;
    }
    temporary_.clear();
    return true;
}

std::string temporary_path_of(const std::string &target, pid_t pid) {
    return temporary_beside(place_of(target).path, pid);
}

std::string file_written_for(const std::string &target) { return place_of(target).path; }

bool same_output_file(const std::string &a, const std::string &b) {
    // An existing file by its device and number; a file to be created
    // (where a dangling link leads, too) by its folder's real path and its
    // name.
    auto identity = [](const std::string &given) {
        struct stat info;
        if (stat(given.c_str(), &info) == 0)
            return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
        const std::string path = place_of(given).path;
        std::string folder = folder_of(path);
        char *real = realpath(folder.c_str(), nullptr);
        if (!real) return path;
        std::string resolved = std::string(real) + "/" + name_of(path);
        free(real);
        return resolved;
    };
    return identity(a) == identity(b);
}

} // namespace pc

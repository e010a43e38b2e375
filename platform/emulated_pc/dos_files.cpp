// SPDX-License-Identifier: MIT
// DOS file and memory services: open for reading in binary (regular files
// only, and the reason when an open fails; a song named without a folder is
// looked for among the installed songs too), length, one read, close; one
// memory allocation, which tests can make fail.
//
// Tests that run a program as a child process cannot reach the test
// interface, so the environment variable TUNBOX_TEST_FAULT brings in the
// faults that a real file or machine does not readily produce:
//   allocation  every memory allocation fails;
//   short-read  every read delivers one byte fewer than it was asked for
//               (none when asked for none).
// Programs never set it.
#include "dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_hooks.h"
#include "emulated_pc.h"
#include "parts.h"
#include "platform/host/new_file_check.h"
#include "platform/platform.h"

namespace pc {

namespace {

DosFile open_failed(const char *why) {
    snprintf(parts.dos.open_error, sizeof parts.dos.open_error, "%s", why);
    return DOS_NO_FILE;
}

// The host's error text in the form of the player's reasons: "no such file",
// else the system's own words, beginning in lower case.
const char *error_text(int error) {
    if (error == ENOENT) return "no such file";
    static char text[80];
    snprintf(text, sizeof text, "%s", strerror(error));
    text[0] = static_cast<char>(tolower(static_cast<unsigned char>(text[0])));
    return text;
}

bool fault_set(const char *name) {
    const char *fault = getenv("TUNBOX_TEST_FAULT");
    return fault && strcmp(fault, name) == 0;
}

} // namespace

const std::string &last_opened_file() { return parts.dos.last_opened; }

void dos_fail_next_allocation() { parts.dos.fail_next_allocation = true; }
void dos_release_blocks() {
    for (int i = 0; i < parts.dos.block_count; ++i)
        free(parts.dos.blocks[i]);
    parts.dos.block_count = 0;
}

} // namespace pc

DosFile dos_open_read(const char *name) {
    std::string found = pc::device_hooks.file_to_open(name);
    const char *path = found.c_str();
    // Only a regular file is opened: a folder, a device, a named pipe or a
    // socket is refused at once, before an open that could wait for a
    // writer or wake a device; the kind is checked again on what was opened.
    struct stat info;
    if (stat(path, &info) != 0) return pc::open_failed(pc::error_text(errno));
    if (!S_ISREG(info.st_mode)) return pc::open_failed(pc::why_not_a_file(info.st_mode));
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return pc::open_failed(pc::error_text(errno));
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fd > 0x7FFF) {
        close(fd);
        return pc::open_failed(S_ISREG(info.st_mode) ? "too many open files"
                                                     : pc::why_not_a_file(info.st_mode));
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    pc::parts.dos.last_opened = found;
    pc::device_hooks.file_opened(found);
    return static_cast<DosFile>(fd);
}

const char *dos_open_error() { return pc::parts.dos.open_error; }

uint32_t dos_file_length(DosFile file) {
    struct stat info;
    if (fstat(file, &info) != 0 || info.st_size < 0) return 0;
    // DOS keeps lengths in 32 bits.
    if (static_cast<uint64_t>(info.st_size) > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(info.st_size);
}

uint16_t dos_read(DosFile file, void *block, uint16_t count) {
    if (count > 0 && pc::fault_set("short-read")) --count;
    auto *at = static_cast<unsigned char *>(block);
    uint16_t delivered = 0;
    while (delivered < count) {
        ssize_t got = read(file, at + delivered, count - delivered);
        if (got <= 0) break;
        delivered = static_cast<uint16_t>(delivered + got);
    }
    return delivered;
}

void dos_close(DosFile file) { close(file); }

void *dos_allocate(uint16_t size) {
    if (pc::parts.dos.fail_next_allocation) {
        pc::parts.dos.fail_next_allocation = false;
        return nullptr;
    }
    if (pc::fault_set("allocation")) return nullptr;
    // The arena is full: no block to be had.
    if (pc::parts.dos.block_count == pc::dos_block_capacity) return nullptr;
    // A block of 0 bytes is still a block.
    void *block = malloc(size ? size : 1);
    if (block) pc::parts.dos.blocks[pc::parts.dos.block_count++] = block;
    return block;
}

// DOS file and memory services: open for reading in binary, length, one
// read, close; one memory allocation, which tests can make fail.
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

#include <cstdlib>
#include <cstring>

#include "emulated_pc.h"
#include "platform/platform.h"

namespace pc {

namespace {

bool fail_next_allocation = false;

// Every block handed out, as DOS keeps its memory arena: released at
// power-on (machine_reset) and by the end of the program. A plain array, so
// that the blocks stay reachable until the process is gone.
constexpr int block_capacity = 16;
void *blocks[block_capacity];
int block_count = 0;

bool fault_set(const char *name) {
    const char *fault = getenv("TUNBOX_TEST_FAULT");
    return fault && strcmp(fault, name) == 0;
}

} // namespace

void dos_fail_next_allocation() { fail_next_allocation = true; }
void dos_reset() {
    fail_next_allocation = false;
    for (int i = 0; i < block_count; ++i) free(blocks[i]);
    block_count = 0;
}

} // namespace pc

DosFile dos_open_read(const char *path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return DOS_NO_FILE;
    if (fd > 0x7FFF) {
        close(fd);
        return DOS_NO_FILE;
    }
    return static_cast<DosFile>(fd);
}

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
    if (pc::fail_next_allocation) {
        pc::fail_next_allocation = false;
        return nullptr;
    }
    if (pc::fault_set("allocation")) return nullptr;
    // The arena is full: no block to be had.
    if (pc::block_count == pc::block_capacity) return nullptr;
    // A block of 0 bytes is still a block.
    void *block = malloc(size ? size : 1);
    if (block) pc::blocks[pc::block_count++] = block;
    return block;
}

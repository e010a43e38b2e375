// SPDX-License-Identifier: MIT
// A file that one of the card's outputs writes. It is written under a
// temporary name in its target's folder and takes the target's place only
// when the output is complete (commit); a run that fails or is ended leaves
// an earlier file under that name exactly as it was. A symbolic link stays
// a link: the file it names is written (and made, when the link dangles);
// links that go round are refused. A replaced file keeps its owner and group
// where the user may give them, and its permissions; one with more than one
// hard link is written into in place once the output is complete, as cp
// does, so that every link gets it. A name too long for its folder is
// refused at once. A target that exists
// and is a device that seeks (such as /dev/null) is written in place; a
// pipe, a socket or a device that cannot seek is refused, since a file's
// header is written last.
//
// Writes are buffered. The first write, seek or close that fails is kept as
// the failure ("cannot write PATH: the system's reason"); later writes are
// dropped.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pc {

class OutputFile {
  public:
    // Creates the temporary file (or opens a target written in place); on
    // failure returns nullptr and sets `error`.
    static std::unique_ptr<OutputFile> create(const std::string &target, std::string &error);
    // Removes the temporary file unless the output was committed.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    void write(const void *bytes, size_t count);
    // Reads back what was written (the sound file library reads its own
    // headers); returns the count read.
    size_t read(void *bytes, size_t count);
    void seek(uint64_t offset);
    uint64_t position() const { return position_; }
    uint64_t length() const { return length_ > position_ ? length_ : position_; }

    // Writes out what is buffered and closes the file, the new content safe
    // on the disk when it is to replace an earlier file; false on failure.
    bool complete();
    // Completes the file and puts it in its target's place; false on failure.
    bool commit();

    bool failed() const { return !failure_.empty(); }
    const std::string &failure() const { return failure_; }
    const std::string &target() const { return target_; }

  private:
    OutputFile(int fd, std::string target, std::string temporary, bool replaces);
    bool flush();
    void fail(const char *doing);
    void close_file();

    int fd_;
    std::string target_;     // as the output list names it
    std::string place_;      // the file that the target names
    std::string temporary_;  // empty when the target is written in place
    bool replaces_;          // an earlier file of the target's is replaced
    bool copied_in_ = false; // the earlier file has hard links: written into in place
    std::string failure_;
    unsigned char buffer_[64 * 1024];
    size_t buffered_ = 0;
    uint64_t position_ = 0;
    uint64_t length_ = 0;
    int registry_slot_ = -1;
};

// The temporary name under which process `pid` writes `target`: beside the
// target (beside the file that a symbolic link names), hidden, with the pid;
// a long name is shortened so that it still fits in the folder.
std::string temporary_path_of(const std::string &target, pid_t pid);

// The file that an output of `target` writes: the target, or the file that a
// symbolic link names.
std::string file_written_for(const std::string &target);

// Whether two paths name the same file, existing or to be created.
bool same_output_file(const std::string &a, const std::string &b);

} // namespace pc

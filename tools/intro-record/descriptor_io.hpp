#pragma once
// Writing to a descriptor that may make the writer wait (a pipe, a FIFO, an encoder): the wait
// gives way to a signal and, where asked, to a time limit.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

namespace record {

class SignalWatch;

// Writes all n bytes; 0, or the errno of the failure (ETIMEDOUT when a nonblocking descriptor
// took no byte for `limit`). Throws Interrupted when a watched signal arrives while waiting.
int writeAll(int fd, const void* data, std::size_t n, SignalWatch* signals,
             std::optional<std::chrono::milliseconds> limit = std::nullopt);

// The same for a socket whose descriptor is shared with other programs, so that it cannot be
// made nonblocking: each send alone does not wait.
int sendAll(int fd, const void* data, std::size_t n, SignalWatch* signals);

// Writes to a descriptor shared with other programs, such as standard output. One that may
// make the writer wait (a pipe, a FIFO, a terminal) is written through a description of its
// own, made nonblocking, so that a signal still ends a wait for a reader that stalls. EBADF for
// a descriptor that is not open for writing.
int writeShared(int fd, std::string_view text, SignalWatch* signals);

}  // namespace record

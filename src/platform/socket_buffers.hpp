#pragma once
// The receive buffer asked for on download sockets. A socket starts with a small window that
// grows only as the reader keeps up, so every response of a few hundred KiB waits on window
// updates; a large buffer from the start lets the server send each response in one go.
#include <optional>

namespace platform {

// The size to ask for, when the system lets a socket have all of it: below the system's limit
// the request would be cut down and still switch off the kernel's own growing of the buffer,
// leaving a window smaller than it would have grown to. Read from the system once.
std::optional<int> download_receive_buffer();

// The rule above for a given system limit (net.core.rmem_max), in bytes.
std::optional<int> download_receive_buffer_for(long system_limit);

}  // namespace platform

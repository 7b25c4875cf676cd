#pragma once

#include <cstddef>

// Keeping the site's secrets out of places the process does not control: a core
// file written when it crashes, and memory it gives back to the allocator.
namespace platform {

// No core file for this process from here on, and (on Linux) no attaching to it
// by other processes of the same user: the soft and hard core-size limits become
// 0, and the process is marked not dumpable. Call it first thing in main(),
// before any secret is read. Does nothing on Windows, where a crash writes no
// dump file unless the machine's error reporting is set up to.
void disableCoreDumps();

// Overwrites n bytes at p with zeros in a way the compiler may not leave out
// because the memory is not read again.
void wipeMemory(void* p, std::size_t n);

} // namespace platform

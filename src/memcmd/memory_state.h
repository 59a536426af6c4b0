// What the memory commands keep from one command to the next, in the
// session's folder states for the whole run.
#pragma once

#include <cstdint>

namespace zv::memcmd {

// A start-less E carries on where the last Edit stopped, but only while
// every command since then was an Edit: chain_number is the number of the
// last Edit of the chain. Its initial value plus one is never the number of
// the first command, so no chain exists at start-up.
struct EditChain {
    uint16_t continuation = 0;
    uint16_t chain_number = 0xFFFE;
};

struct MemoryState {
    EditChain edit;
};

}  // namespace zv::memcmd

// What the command folders keep from one command to the next, one object a
// type. A folder names its own type and reaches it through the command's
// context (ctx.states.get<memcmd::MemoryState>()); the interpreter knows
// none of the types, so new state for a folder touches that folder alone.
#pragma once

#include <memory>
#include <typeindex>
#include <vector>

namespace zv::interp {

class FolderStates {
public:
    FolderStates() = default;
    FolderStates(const FolderStates&) = delete;
    FolderStates& operator=(const FolderStates&) = delete;

    // The store's T, value-initialised on first use; it lives as long as
    // the store (the session), and stays where it is when others are added.
    template <class T>
    T& get() {
        const std::type_index type(typeid(T));
        for (Slot& slot : slots_)
            if (slot.type == type) return *static_cast<T*>(slot.object.get());
        slots_.push_back(Slot{type, Object(new T(), [](void* object) { delete static_cast<T*>(object); })});
        return *static_cast<T*>(slots_.back().object.get());
    }

private:
    using Object = std::unique_ptr<void, void (*)(void*)>;
    struct Slot {
        std::type_index type;
        Object object;
    };
    std::vector<Slot> slots_;
};

}  // namespace zv::interp

// The store the command folders keep their state in between commands.
#include "interp/folder_states.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "support/test_session.h"

namespace zv::interp {
namespace {

// Stand-ins for two folders' states, with initial values that are not zero
// so that a state made without its initialisers shows.
struct EditLike {
    uint16_t continuation = 0;
    uint16_t chain_number = 0xFFFE;
};
struct ShellLike {
    bool prompt_set = false;
    int runs = 7;
};

// Tells its watcher how often it was destroyed.
struct Watched {
    int* destroyed = nullptr;
    ~Watched() {
        if (destroyed) ++*destroyed;
    }
};

template <int N>
struct Numbered {
    int value = N;
};

TEST(FolderStates, EachTypeIsMadeOnceWithItsInitialValuesAndKeepsWhatIsWritten) {
    FolderStates states;
    EditLike& edit = states.get<EditLike>();
    EXPECT_EQ(edit.continuation, 0);
    EXPECT_EQ(edit.chain_number, 0xFFFE);
    edit.continuation = 0x1234;
    ShellLike& shell = states.get<ShellLike>();
    EXPECT_FALSE(shell.prompt_set);
    EXPECT_EQ(shell.runs, 7);
    shell.prompt_set = true;

    // The next command finds the same objects, one for each type.
    EXPECT_EQ(&states.get<EditLike>(), &edit);
    EXPECT_EQ(&states.get<ShellLike>(), &shell);
    EXPECT_NE(static_cast<void*>(&states.get<EditLike>()), static_cast<void*>(&states.get<ShellLike>()));
    EXPECT_EQ(states.get<EditLike>().continuation, 0x1234);
    EXPECT_EQ(states.get<EditLike>().chain_number, 0xFFFE);
    EXPECT_TRUE(states.get<ShellLike>().prompt_set);
}

// A folder holds on to its state across commands while other folders make
// theirs: what it holds must not move.
TEST(FolderStates, AStateStaysWhereItIsWhileManyOthersAreAdded) {
    FolderStates states;
    EditLike& first = states.get<EditLike>();
    first.continuation = 42;
    constexpr int kOthers = 40;
    const std::array<int, kOthers> seen = [&]<int... N>(std::integer_sequence<int, N...>) {
        ((states.get<Numbered<N>>().value += 100), ...);
        return std::array<int, kOthers>{states.get<Numbered<N>>().value...};
    }
    (std::make_integer_sequence<int, kOthers>{});
    for (int n = 0; n < kOthers; ++n) EXPECT_EQ(seen[static_cast<std::size_t>(n)], n + 100) << n;
    EXPECT_EQ(&states.get<EditLike>(), &first);
    EXPECT_EQ(first.continuation, 42);
}

TEST(FolderStates, StatesAreDestroyedOnceWithTheStore) {
    int destroyed = 0;
    {
        FolderStates states;
        states.get<Watched>().destroyed = &destroyed;
        states.get<EditLike>();
        EXPECT_EQ(destroyed, 0) << "destroyed while the store lives";
    }
    EXPECT_EQ(destroyed, 1);
}

// A test, a fuzz run or a new run of the program starts from fresh state:
// nothing one session's folders wrote is seen by the next.
TEST(FolderStates, EachSessionHasItsOwn) {
    auto first = std::make_unique<test_support::TestSession>();
    first->states.get<EditLike>().continuation = 0x55;
    first->states.get<ShellLike>().prompt_set = true;
    test_support::TestSession second;
    EXPECT_EQ(second.states.get<EditLike>().continuation, 0);
    EXPECT_FALSE(second.states.get<ShellLike>().prompt_set);
    first.reset();
    test_support::TestSession third;
    EXPECT_EQ(third.states.get<EditLike>().continuation, 0);
    EXPECT_FALSE(third.states.get<ShellLike>().prompt_set);

    // A command's context reaches its session's store.
    CommandContext ctx = third.context();
    ctx.states.get<EditLike>().continuation = 0x66;
    EXPECT_EQ(third.states.get<EditLike>().continuation, 0x66);
}

}  // namespace
}  // namespace zv::interp

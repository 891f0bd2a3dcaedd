#include "base/DataSlot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "cleaner/CacheFolder.h"
#include "common/Scoped.h"
#include "common/TempDir.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;
namespace fs = std::filesystem;

std::vector<int> SlotsOf(const std::vector<std::unique_ptr<DataSlotClaim>>& claims) {
    std::vector<int> slots;
    for (const auto& claim : claims) slots.push_back(claim ? claim->slot() : -1);
    return slots;
}

// Copies started one after another take the first free slot each; one that
// ends frees its slot for the next, and a copy beyond the last slot gets
// none rather than share one.
TEST(DataSlot, EachCopyTakesTheFirstFreeSlotUntilItEnds) {
    TempDir home;
    std::vector<std::unique_ptr<DataSlotClaim>> claims;
    for (int i = 0; i < kDataSlots + 1; ++i)
        claims.push_back(std::make_unique<DataSlotClaim>(home.path()));
    EXPECT_EQ(SlotsOf(claims), (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(ListDir(home.path()), "zelvane zelvane-2 zelvane-3 zelvane-4 ");
    struct stat st {};
    ASSERT_EQ(::stat(home.File("zelvane-2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    claims[1].reset();
    claims[4] = std::make_unique<DataSlotClaim>(home.path());
    EXPECT_EQ(claims[4]->slot(), 2);
}

// A slot folder that is not the player's own (here a link to elsewhere, as
// another user could have left in a shared home) is never used.
TEST(DataSlot, PassesOverAFolderThatIsNotThePlayers) {
    TempDir home, elsewhere;
    fs::create_directory_symlink(elsewhere.path(), home.File("zelvane-2"));
    DataSlotClaim first(home.path());
    DataSlotClaim second(home.path());
    EXPECT_EQ(first.slot(), 1);
    EXPECT_EQ(second.slot(), 3);
    EXPECT_EQ(ListDir(elsewhere.path()), "");
}

// The slot travels to the game view host in the environment; only what the
// client writes there picks a folder, and the cache cleaner empties only
// the folder of its own copy.
TEST(DataSlot, TheEnvironmentNamesTheSlotAndTheCleanersFolder) {
    TempDir home;
    ScopedEnv cache("XDG_CACHE_HOME", home.path().c_str());
    struct Case {
        const char* value;  // nullptr: unset
        int slot;
        const char* cache;  // below the cache home; "" for none
    };
    const Case cases[] = {
        {nullptr, 1, "/zelvane"}, {"1", 1, "/zelvane"},  {"2", 2, "/zelvane-2"},
        {"4", 4, "/zelvane-4"},   {"0", 0, ""},          {"5", 1, "/zelvane"},
        {"22", 1, "/zelvane"},    {"-2", 1, "/zelvane"}, {"../x", 1, "/zelvane"},
        {"", 1, "/zelvane"},      {"2 ", 1, "/zelvane"},
    };
    for (const Case& c : cases) {
        ScopedEnv env("ZELVANE_DATA_SLOT", c.value);
        EXPECT_EQ(CurrentDataSlot(), c.slot) << (c.value ? c.value : "unset");
        const std::string expected = *c.cache ? home.path() + c.cache : "";
        EXPECT_EQ(ClientCacheFolder(), expected) << (c.value ? c.value : "unset");
    }

    ScopedEnv restore("ZELVANE_DATA_SLOT", "1");
    DataSlotClaim first(home.path());
    DataSlotClaim second(home.path());
    second.Publish();
    EXPECT_EQ(CurrentDataSlot(), 2);
    EXPECT_EQ(ClientCacheFolder(), home.path() + "/zelvane-2");
}

}  // namespace
}  // namespace zelvane

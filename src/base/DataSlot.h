#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace zelvane {

// A player may run more than one copy of the client at once, one account in
// each. Each copy keeps its web data (cookies, caches, the engines' files) in
// a set of folders of its own, its slot, so that two accounts stay signed in
// side by side and no two engines ever write one folder. The first copy has
// the folders a lone copy always had; a copy started beside it takes the first
// slot no running copy holds.
inline constexpr int kDataSlots = 4;

// Where the client tells its children which slot is theirs.
inline constexpr const char* kDataSlotVariable = "ZELVANE_DATA_SLOT";

// The folder of slot `slot` (1 to kDataSlots) under each of the user's XDG
// base folders: "zelvane" for the first, "zelvane-2" and so on after it.
// Inline, like the rest of the folder rules, for the parts that take only
// headers of the base.
inline std::string DataSlotFolder(int slot) {
    return slot <= 1 ? std::string("zelvane") : "zelvane-" + std::to_string(slot);
}

// The slot this process's web data goes to, as the client that started it
// claimed it (ZELVANE_DATA_SLOT, set by DataSlotClaim::Publish): 1 when
// nothing says otherwise, 0 when the client could claim none and nothing is
// kept. Only a value the client writes counts; anything else is the first.
inline int CurrentDataSlot() {
    const char* value = std::getenv(kDataSlotVariable);
    if (!value) return 1;
    const std::string_view text(value);
    // One digit, as Publish writes it: nothing else can name a folder.
    if (text.size() != 1 || text[0] < '0' || text[0] > '0' + kDataSlots) return 1;
    return text[0] - '0';
}

// A slot held for as long as this lives: a lock on a file in the slot's own
// data folder, let go with the process, however it ends.
class DataSlotClaim {
public:
    // Claims the first slot no other copy holds, its data folder made under
    // `data_home` (the player's alone: see MakePrivateFolders). A slot whose
    // folder is not the player's is passed over. slot() is 0 when none could
    // be had.
    explicit DataSlotClaim(const std::string& data_home);
    ~DataSlotClaim();
    DataSlotClaim(const DataSlotClaim&) = delete;
    DataSlotClaim& operator=(const DataSlotClaim&) = delete;

    int slot() const { return m_slot; }
    // Makes the claim this process's slot and its children's (the game view
    // host takes its folders from it too). Before any thread starts.
    void Publish() const;

private:
    int m_slot = 0;
    int m_fd = -1;
};

}  // namespace zelvane

#include "base/DataSlot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/PrivateFolder.h"
#include "base/XdgFolders.h"

namespace zelvane {

DataSlotClaim::DataSlotClaim(const std::string& data_home) {
    for (int slot = 1; slot <= kDataSlots; ++slot) {
        std::string refused;
        const std::string folder = MakePrivateFolders(data_home, {DataSlotFolder(slot)}, refused);
        if (folder.empty()) continue;
        // The folder is the player's alone: nobody else can put a link or a
        // file of theirs here.
        const int fd = ::open(JoinPath(folder, "copy.lock").c_str(),
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        // A lock on the open file, not the process: a second claim in this
        // process is refused too, and the game view hosts, which take no copy
        // of the descriptor, never hold it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        m_slot = slot;
        m_fd = fd;
        return;
    }
}

DataSlotClaim::~DataSlotClaim() {
    if (m_fd >= 0) ::close(m_fd);
}

void DataSlotClaim::Publish() const {
    ::setenv(kDataSlotVariable, std::to_string(m_slot).c_str(), 1);
}

}  // namespace zelvane

// Emptying the cache folder: DeleteFolderContents against `rm -rf` of an
// identical tree in the same run. Each round builds two trees of small files
// and empties one with each, alternating which goes first.
//
//   clean-folder-bench [rounds] [work folder]
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "cleaner/DeleteFolderContents.h"

// Passed to posix_spawnp so rm runs with this program's environment.
extern char** environ;

namespace {

// 1000 folders of 50 files gives the 50,000 files named in the recorded metric, each holding 512
// bytes.
constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 50;
constexpr size_t kFileBytes = 512;

// Any failed open or write aborts, so a partial tree is never timed. The final sync writes the new
// files out before timing starts, so neither contestant pays for the other's writeback.
void BuildTree(const std::string& root) {
    const std::string content(kFileBytes, 'z');
    std::filesystem::create_directories(root);
    for (int d = 0; d < kFolders; ++d) {
        const std::string folder = root + "/f" + std::to_string(d);
        std::filesystem::create_directories(folder);
        for (int f = 0; f < kFilesPerFolder; ++f) {
            const std::string path = folder + "/entry" + std::to_string(f);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, content.data(), content.size()) < 0) std::abort();
            ::close(fd);
        }
    }
    ::sync();
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The cleaner empties root but keeps the folder itself, which is_empty requires. The clock stops
// before that check, so the check is not timed.
double TimeCleaner(const std::string& root) {
    const auto start = std::chrono::steady_clock::now();
    if (!zelvane::DeleteFolderContents(root, false)) std::abort();
    const double seconds = Seconds(start);
    // Likewise a clean-up that reports success over files it left.
    if (!std::filesystem::is_empty(root)) std::abort();
    return seconds;
}

// The time includes starting and reaping the rm process. rm removes root itself, so a root that
// still exists counts as a failure.
double TimeRm(const std::string& root) {
    const auto start = std::chrono::steady_clock::now();
    const char* argv[] = {"rm", "-rf", root.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "rm", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::abort();
    }
    int status = 0;
    const bool waited = ::waitpid(pid, &status, 0) == pid;
    const double seconds = Seconds(start);
    // An rm that gave up early would read as a fast one.
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::filesystem::exists(root)) {
        std::fprintf(stderr, "clean-folder-bench: rm -rf %s failed\n", root.c_str());
        std::exit(1);
    }
    return seconds;
}

}  // namespace

// Rounds default to 5. A non-numeric argument gives 0 rounds: both medians are then -1 and Record
// writes 0 runs, which the report flags as not measured.
int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string work = argc > 2 ? argv[2] : std::filesystem::temp_directory_path() / "zvb";
    std::vector<double> cleaner, rm;
    for (int i = 0; i < rounds; ++i) {
        const std::string a = work + "/a", b = work + "/b";
        BuildTree(a);
        BuildTree(b);
        // Both trees are built before either is timed, and the side that goes first switches each
        // round. Tree a always goes to the cleaner and tree b to rm.
        if (i % 2 == 0) {
            cleaner.push_back(TimeCleaner(a));
            rm.push_back(TimeRm(b));
        } else {
            rm.push_back(TimeRm(b));
            cleaner.push_back(TimeCleaner(a));
        }
        // Removes the emptied tree a and the work folder, so the next round starts from nothing.
        std::filesystem::remove_all(work);
    }
    const double files = kFolders * kFilesPerFolder;
    const double c = zelvane::bench::Median(cleaner), r = zelvane::bench::Median(rm);
    std::printf("%d files in %d folders, %d rounds, medians:\n", kFolders * kFilesPerFolder,
                kFolders, rounds);
    std::printf("  DeleteFolderContents  %7.3f s  %9.0f files/s\n", c, files / c);
    std::printf("  rm -rf                %7.3f s  %9.0f files/s\n", r, files / r);
    // The file counts are equal, so rm's time over the cleaner's is the throughput ratio. For
    // example, rm 0.90 s against cleaner 1.00 s gives 0.90, exactly the report's bound of 1/0.9 on
    // cleaner time over rm time.
    std::printf("  throughput against rm -rf: %.2f\n", r / c);
    zelvane::bench::Record("clean-folder", "zelvane", "50,000 files", "s", cleaner);
    zelvane::bench::Record("clean-folder", "rm -rf", "50,000 files", "s", rm);
    return 0;
}

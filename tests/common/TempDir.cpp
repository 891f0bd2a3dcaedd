/*
 * Makes a fresh, uniquely named folder for each object and deletes its whole tree when the object
 * goes. The file helpers take plain path strings and work on any folder, not only a TempDir.
 */
#include "common/TempDir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace zelvane::testing {

TempDir::TempDir(const std::string& base) {
    const char* scratch = std::getenv("ZELVANE_TEST_SCRATCH");
    // mkdtemp replaces the six trailing X characters in place, so tmpl must be a writable string
    // of its own. With no base and no ZELVANE_TEST_SCRATCH, the folder lands under /tmp.
    std::string tmpl =
        (base.empty() ? std::string(scratch ? scratch : "/tmp") : base) + "/t.XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ec);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ListDir(const std::string& path) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path))
        names.insert(e.path().filename());
    std::string out;
    for (const auto& n : names) out += n + " ";
    return out;
}

std::string OpenToOthers(const std::string& top) {
    std::string open;
    auto check = [&](const std::filesystem::path& path) {
        struct stat st {};
        // lstat reports on a link itself rather than its target. Any group or other bit counts, so
        // 0755 leaves 055 and is listed, while 0700 is not.
        if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 077) != 0) {
            open += path.string() + " ";
        }
    };
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(top, ec))) return open;
    check(top);
    for (std::filesystem::recursive_directory_iterator it(top, ec), end; !ec && it != end;
         it.increment(ec)) {
        check(it->path());
    }
    return open;
}

}  // namespace zelvane::testing

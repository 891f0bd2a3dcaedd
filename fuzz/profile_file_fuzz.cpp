// static.ini as any bytes at all: the reader never fails, and a write then a
// fresh read give back the value written and leave every other key as it was.
#include <glib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "base/ProfileFile.h"

namespace {

const std::string& ScratchPath() {
    static const std::string path = [] {
        // In memory where there is a tmpfs: every write is flushed to disk.
        char name[] = "/dev/shm/zelvane-fuzz-ini.XXXXXX";
        int fd = ::mkstemp(name);
        if (fd < 0) {
            std::snprintf(name, sizeof name, "%s", "/tmp/zelvane-fuzz-ini.XXXXXX");
            fd = ::mkstemp(name);
        }
        if (fd >= 0) ::close(fd);
        std::atexit([] { std::remove(ScratchPath().c_str()); });
        return std::string(name);
    }();
    return path;
}

// A value the profile rules keep as it is: UTF-8 text (what the program
// writes; a UTF-16 file could not hold anything else), no blanks at its ends,
// no quotes around it, no line break, no NUL.
bool IsPlainValue(std::string_view v) {
    if (!g_utf8_validate(v.data(), static_cast<gssize>(v.size()), nullptr)) return false;
    if (v.empty()) return true;
    for (char c : v) {
        if (c == '\r' || c == '\n' || c == '\0') return false;
    }
    auto blank = [](char c) {
        return std::string_view(" \t\r\n\f\v").find(c) != std::string_view::npos;
    };
    if (blank(v.front()) || blank(v.back())) return false;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The last line, when there is one, is the value to write; the rest is
    // the file.
    std::string_view file = input, value = "fuzzed";
    if (size_t nl = input.rfind('\n'); nl != std::string_view::npos) {
        file = input.substr(0, nl);
        value = input.substr(nl + 1);
    }
    if (value.size() > 200) value = value.substr(0, 200);
    {
        std::ofstream out(ScratchPath(), std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }

    zelvane::ProfileFile ini(ScratchPath());
    const auto hotkey_before = ini.Find("qzta", "hotkey");
    const auto portal_before = ini.Find("hosts", "portal");
    (void)ini.GetString("qzta", "filename", "");
    (void)ini.GetInt("qzta", "start", -1);

    if (!IsPlainValue(value) || !ini.Write("qzta", "uid", value)) return 0;
    zelvane::ProfileFile again(ScratchPath());
    const auto uid = again.Find("qzta", "uid");
    if (!uid || *uid != value) std::abort();
    if (again.Find("qzta", "hotkey") != hotkey_before) std::abort();
    if (again.Find("hosts", "portal") != portal_before) std::abort();
    return 0;
}

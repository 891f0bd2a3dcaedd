#pragma once

#include <string>
#include <string_view>

namespace zelvane::testing {

// A fresh folder removed with everything in it when the object goes: in the
// test's scratch folder, or in `base` when one is given.
class TempDir {
public:
    explicit TempDir(const std::string& base = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string File(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view content);
// Names in a folder, sorted.
std::string ListDir(const std::string& path);
// The folders and files at and under `top` (links are not followed) that a
// user other than their owner may open in any way, each followed by a
// blank; empty when there are none, or nothing at `top`.
std::string OpenToOthers(const std::string& top);

}  // namespace zelvane::testing

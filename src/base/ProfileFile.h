#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <vector>
#include "base/Text.h"

namespace zelvane {

// An INI file read and written with the rules of the Windows private-profile
// functions, so files written by the Windows client read the same here:
// section and key names compare without regard to ASCII case, blanks around
// names and values are trimmed, one pair of surrounding quotes is dropped from
// a value, the first of duplicate sections or keys wins, and lines without "="
// are not keys. Text is UTF-8 inside the program. The file may be UTF-8, with
// or without a byte-order mark, or UTF-16LE with one (what Windows editors and
// the Windows profile functions write); CRLF line ends are accepted too, and a
// write keeps the file's encoding and line ends.
//
// Writes change only the line of the key they set (or add one line, and the
// section header when needed) and replace the file atomically, so a crash or a
// full disk never leaves a half-written file behind. A file the write creates
// is readable by its owner alone, and a symbolic link that another user owns
// is never written through. A file or a link of a user other than the player
// and root is neither read nor written: another user could set the portal's
// hosts there, or read what the player writes.
class ProfileFile {
public:
    // Files larger than this are not profiles; they read as empty and are never
    // rewritten.
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
    // The Windows functions read into a 260-character buffer.
    static constexpr size_t kMaxValueChars = 259;

    explicit ProfileFile(std::string path);
    // A player's file over a packaged one: a key the player's file lacks is
    // read from `packaged`, and every write goes to the player's file. The
    // packaged file is never written.
    ProfileFile(std::string path, std::string packaged);
    ~ProfileFile();
    ProfileFile(ProfileFile&&) noexcept;
    ProfileFile& operator=(ProfileFile&&) noexcept;

    const std::string& path() const { return m_path; }

    // Reads the file (and the packaged one) again from disk. A missing or unreadable file reads as
    // empty; one that exists but cannot be read is never written.
    void Reload();

    // The value as stored (trimmed, quotes dropped, not cut), if the key exists
    // in the player's file or else in the packaged one. Bytes that are no
    // UTF-8 come out as U+FFFD (ValidUtf8); the file keeps them.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    // The value cut to 259 characters, or `def` when the key is absent.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view def) const;

    // The leading-digits integer rule; `def` when the key is absent or empty.
    int GetInt(std::string_view section, std::string_view key, int def) const;

    // Sets the key in memory and writes the whole file atomically. Returns false
    // when the file could not be replaced; the file on disk is then unchanged.
    bool Write(std::string_view section, std::string_view key, std::string_view value);

    // Several keys of one section in one atomic replacement.
    bool WriteAll(std::string_view section,
                  const std::vector<std::pair<std::string, std::string>>& entries);

private:
    struct Line {
        std::string text;  // without the line end
    };

    enum class Encoding { kUtf8, kUtf8Bom, kUtf16Le };

    void Parse(std::string_view bytes);
    // The lines in the file's encoding and line ends.
    std::string Encoded() const;
    void SetInMemory(std::string_view section, std::string_view key, std::string_view value);
    bool Save() const;
    // Index range of the first section called `section`: header line and one past
    // its last line. Returns false when there is none.
    bool FindSection(std::string_view section, size_t& header, size_t& end) const;
    std::optional<size_t> FindKeyLine(size_t begin, size_t end, std::string_view key) const;

    std::string m_path;
    std::vector<Line> m_lines;
    Encoding m_encoding = Encoding::kUtf8;
    bool m_crlf = false;
    bool m_finalNewline = true;
    // Set when the file exists but could not be taken in (too large, a folder,
    // a FIFO, a broken link, no permission, an I/O error): writing would
    // replace what the player has there, so such a file is never written.
    // Also set for a file or link of another user, which is not read at all.
    bool m_untouchable = false;
    std::unique_ptr<ProfileFile> m_packaged;
};

// Whether a profile of `owner` may be read and written: the player's own
// (the effective user's) or root's, as a packaged file is.
bool IsTrustedProfileOwner(uid_t owner);
// Whether `path` is a file or a symbolic link (not followed) of any other
// owner. False when there is nothing there.
bool IsAnotherUsersFile(const std::string& path);

// Leading white space skipped, an optional sign, decimal digits up to the first
// other character; no digits gives 0; values beyond the 32-bit range are
// clamped to its limits.
int ParseLeadingInt(std::string_view text);

}  // namespace zelvane

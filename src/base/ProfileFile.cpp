#include "base/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace zelvane {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\f\v";

std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

// "[name]" with blanks allowed around and inside the brackets.
std::optional<std::string_view> SectionName(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
    std::string_view t = Trim(line);
    return !t.empty() && (t.front() == ';' || t.front() == '#');
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyValue> SplitKeyValue(std::string_view line) {
    if (IsComment(line)) return std::nullopt;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) return std::nullopt;
    std::string_view value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return KeyValue{key, value};
}

// A descriptor that is closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }
    // Closes it now, for the callers that must know whether closing failed.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

enum class ReadResult { kRead, kMissing, kUnreadable, kForeign };

// Reads the whole file. A missing file reads as empty. Anything that is there
// but cannot be read in full is kUnreadable: a folder, a FIFO or device
// (opened without waiting for a writer), a link that leads nowhere or in a
// loop, no permission, an I/O error. A file or a link of an untrusted owner is
// kForeign and is not read at all.
ReadResult ReadWholeFile(const std::string& path, std::string& out) {
    // The entry itself first, a link included: a link of another user may
    // lead to any file of the player's. Another user cannot put a different
    // entry in its place before the open below in a folder that is the
    // player's or has the sticky bit; elsewhere the open's own owner check
    // still keeps out every file that is not the player's or root's.
    {
        const Descriptor entry(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!entry.ok() || ::fstat(entry.get(), &st) != 0) return ReadResult::kMissing;
        if (!IsTrustedProfileOwner(st.st_uid)) return ReadResult::kForeign;
    }
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.ok()) return ReadResult::kUnreadable;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return ReadResult::kUnreadable;
    if (!IsTrustedProfileOwner(st.st_uid)) return ReadResult::kForeign;
    if (!S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > ProfileFile::kMaxFileBytes) {
        return ReadResult::kUnreadable;
    }
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::kUnreadable;
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > ProfileFile::kMaxFileBytes) return ReadResult::kUnreadable;
    }
    return ReadResult::kRead;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// UTF-16LE code units to UTF-8. Windows keeps a surrogate without its partner,
// so it becomes the three-byte form of its own code point and goes back to
// the same unit when the file is written; an odd last byte is no unit.
std::string Utf16LeToUtf8(std::string_view bytes) {
    auto unit = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    };
    const size_t units = bytes.size() / 2;
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < units; ++i) {
        uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units) {
            uint32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(out, cp);
    }
    return out;
}

void AppendUtf16Le(std::string& out, uint32_t cp) {
    auto put = [&](uint32_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    };
    if (cp < 0x10000) {
        put(cp);
        return;
    }
    cp -= 0x10000;
    put(0xD800 + (cp >> 10));
    put(0xDC00 + (cp & 0x3FF));
}

// The reverse of Utf16LeToUtf8, surrogate code points included. Bytes that
// form no character become U+FFFD.
std::string Utf8ToUtf16Le(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t len = 0;
        uint32_t cp = 0, min = 0;
        if (lead < 0x80) {
            len = 1, cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            len = 2, cp = lead & 0x1F, min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            len = 3, cp = lead & 0x0F, min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            len = 4, cp = lead & 0x07, min = 0x10000;
        }
        bool ok = len != 0 && i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            ok = (c & 0xC0) == 0x80;
            cp = cp << 6 | (c & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF) {
            AppendUtf16Le(out, 0xFFFD);
            ++i;
            continue;
        }
        AppendUtf16Le(out, cp);
        i += len;
    }
    return out;
}

bool WriteAllBytes(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A chain of the player's links longer than this is a loop, or as good as one.
constexpr int kMaxLinks = 8;

struct PathParts {
    std::string folder;
    std::string name;  // empty when the path ends in '/'
};

PathParts SplitPath(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {".", std::string(path)};
    return {slash == 0 ? "/" : std::string(path.substr(0, slash)),
            std::string(path.substr(slash + 1))};
}

// What the link says, read once.
std::optional<std::string> ReadLinkAt(int folder, const std::string& name) {
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name.c_str(), buf.data(), buf.size());
        if (n < 0) return std::nullopt;
        if (static_cast<size_t>(n) < buf.size()) {
            return std::string(buf.data(), static_cast<size_t>(n));
        }
        if (buf.size() > PATH_MAX) return std::nullopt;
        buf.resize(buf.size() * 2);
    }
}

// A name beside `name` that no one can guess ahead: a name another user could
// guess, they could plant first.
std::string TemporaryName(std::string_view name) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 4; ++i) {
        for (unsigned value = random(), k = 0; k < 8; ++k, value >>= 4) {
            suffix.push_back(kDigits[value & 0xF]);
        }
    }
    // The name must still fit when `name` is as long as a name can be.
    return "." + std::string(name.substr(0, NAME_MAX - suffix.size() - 3)) + ".~" + suffix;
}

// Replaces `name` in `folder` with `content` in one rename. `existing` is what
// the name was when looked at, nullptr when there was nothing: a file that is
// not a regular one, not the player's or root's, or read-only for everyone is
// left as it is. The rename takes the name whatever is there by then, and
// never follows it.
bool ReplaceFile(int folder, const std::string& name, const struct stat* existing,
                 std::string_view content) {
    // A new file is the player's alone: it holds the player's identity.
    mode_t mode = 0600;
    if (existing) {
        if (!S_ISREG(existing->st_mode) || !IsTrustedProfileOwner(existing->st_uid)) return false;
        // A file marked read-only for everyone is the owner's say that it must
        // not change; the rename below would otherwise replace it anyway.
        if ((existing->st_mode & 0222) == 0) return false;
        mode = existing->st_mode & 07777;
    }
    std::string tmp;
    Descriptor file;
    for (int attempt = 0; attempt < 16 && !file.ok(); ++attempt) {
        tmp = TemporaryName(name);
        file = Descriptor(::openat(folder, tmp.c_str(),
                                   O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600));
        if (!file.ok() && errno != EEXIST) return false;
    }
    if (!file.ok()) return false;
    bool ok = ::fchmod(file.get(), mode) == 0 && WriteAllBytes(file.get(), content) &&
              ::fsync(file.get()) == 0;
    ok = file.Close() && ok;
    if (ok) ok = ::renameat(folder, tmp.c_str(), folder, name.c_str()) == 0;
    if (!ok) {
        ::unlinkat(folder, tmp.c_str(), 0);
        return false;
    }
    // The new text is what the folder shows from here on, whether or not this
    // reaches the disk now; memory stays with what the player sees.
    ::fsync(folder);
    return true;
}

}  // namespace

bool IsTrustedProfileOwner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

bool IsAnotherUsersFile(const std::string& path) {
    const Descriptor entry(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    return entry.ok() && ::fstat(entry.get(), &st) == 0 && !IsTrustedProfileOwner(st.st_uid);
}

int ParseLeadingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Saturate early: nothing past the 32-bit range matters.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

ProfileFile::ProfileFile(std::string path) : m_path(std::move(path)) {
    Reload();
}

ProfileFile::ProfileFile(std::string path, std::string packaged) : ProfileFile(std::move(path)) {
    if (!packaged.empty()) m_packaged = std::make_unique<ProfileFile>(std::move(packaged));
}

ProfileFile::~ProfileFile() = default;
ProfileFile::ProfileFile(ProfileFile&&) noexcept = default;
ProfileFile& ProfileFile::operator=(ProfileFile&&) noexcept = default;

void ProfileFile::Reload() {
    m_lines.clear();
    m_encoding = Encoding::kUtf8;
    m_crlf = false;
    m_finalNewline = true;
    m_untouchable = false;
    if (m_packaged) m_packaged->Reload();
    if (m_path.empty()) return;
    std::string content;
    switch (ReadWholeFile(m_path, content)) {
        case ReadResult::kRead: Parse(content); break;
        case ReadResult::kMissing: break;
        // Another user's file is left as it is too: what the player writes
        // would land in a file that user can read.
        case ReadResult::kUnreadable:
        case ReadResult::kForeign: m_untouchable = true; break;
    }
}

void ProfileFile::Parse(std::string_view bytes) {
    std::string decoded;
    std::string_view content = bytes;
    if (bytes.substr(0, kUtf16LeBom.size()) == kUtf16LeBom) {
        m_encoding = Encoding::kUtf16Le;
        decoded = Utf16LeToUtf8(bytes.substr(kUtf16LeBom.size()));
        content = decoded;
    } else if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        m_encoding = Encoding::kUtf8Bom;
        content.remove_prefix(kUtf8Bom.size());
    }
    size_t first_nl = content.find('\n');
    m_crlf = first_nl != std::string_view::npos && first_nl > 0 && content[first_nl - 1] == '\r';
    m_finalNewline = content.empty() || content.back() == '\n';
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        std::string_view line = content.substr(pos, nl == std::string_view::npos ? nl : nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_lines.push_back({std::string(line)});
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
}

bool ProfileFile::FindSection(std::string_view section, size_t& header, size_t& end) const {
    std::string_view wanted = Trim(section);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        auto name = SectionName(m_lines[i].text);
        if (!name || !EqualsAsciiNoCase(*name, wanted)) continue;
        header = i;
        end = i + 1;
        while (end < m_lines.size() && !SectionName(m_lines[end].text)) ++end;
        return true;
    }
    return false;
}

std::optional<size_t> ProfileFile::FindKeyLine(size_t begin, size_t end,
                                               std::string_view key) const {
    std::string_view wanted = Trim(key);
    for (size_t i = begin; i < end; ++i) {
        auto kv = SplitKeyValue(m_lines[i].text);
        if (kv && EqualsAsciiNoCase(kv->key, wanted)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileFile::Find(std::string_view section, std::string_view key) const {
    size_t header = 0, end = 0;
    if (FindSection(section, header, end)) {
        if (auto line = FindKeyLine(header + 1, end, key)) {
            // The line itself keeps its bytes, so that a write of another key
            // gives them back as they were; what leaves here is text.
            return ValidUtf8(SplitKeyValue(m_lines[*line].text)->value);
        }
    }
    return m_packaged ? m_packaged->Find(section, key) : std::nullopt;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view def) const {
    auto v = Find(section, key);
    return CutUtf8(v ? std::string_view(*v) : def, kMaxValueChars);
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int def) const {
    auto v = Find(section, key);
    if (!v || v->empty()) return def;
    return ParseLeadingInt(CutUtf8(*v, kMaxValueChars));
}

void ProfileFile::SetInMemory(std::string_view section, std::string_view key,
                              std::string_view value) {
    std::string entry = std::string(Trim(key)) + "=" + std::string(value);
    size_t header = 0, end = 0;
    if (!FindSection(section, header, end)) {
        // Keep a blank line between an existing last section and the new one.
        if (!m_lines.empty() && !Trim(m_lines.back().text).empty()) m_lines.push_back({""});
        m_lines.push_back({"[" + std::string(Trim(section)) + "]"});
        m_lines.push_back({entry});
        return;
    }
    if (auto line = FindKeyLine(header + 1, end, key)) {
        // Keep the key as it was spelt in the file; only the value changes.
        std::string_view old = m_lines[*line].text;
        m_lines[*line].text =
            std::string(Trim(old.substr(0, old.find('=')))) + "=" + std::string(value);
        return;
    }
    // New keys go after the section's last non-blank line, so blank lines that
    // separate it from the next section stay where they are.
    size_t insert_at = end;
    while (insert_at > header + 1 && Trim(m_lines[insert_at - 1].text).empty()) --insert_at;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insert_at), {entry});
}

std::string ProfileFile::Encoded() const {
    std::string text;
    const char* eol = m_crlf ? "\r\n" : "\n";
    for (size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i].text;
        if (i + 1 < m_lines.size() || m_finalNewline) text += eol;
    }
    switch (m_encoding) {
        case Encoding::kUtf8: return text;
        case Encoding::kUtf8Bom: return std::string(kUtf8Bom) + text;
        case Encoding::kUtf16Le: return std::string(kUtf16LeBom) + Utf8ToUtf16Le(text);
    }
    return text;
}

bool ProfileFile::Save() const {
    if (m_path.empty() || m_untouchable) return false;
    // Every step below works from one opened folder and a name in it, never
    // from a path looked up again: another user who can swap names in the
    // folder must not get a write to land anywhere but on the name itself.
    PathParts place = SplitPath(m_path);
    if (place.name.empty()) return false;
    Descriptor folder(
        ::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.ok()) return false;
    struct stat st {};
    bool exists = true;
    for (int links = 0;; ++links) {
        if (::fstatat(folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return false;
            exists = false;
            break;
        }
        if (!S_ISLNK(st.st_mode)) break;
        // Write through a symbolic link to the file it names, so the link
        // stays; but only through a link of the player's own. Someone else's
        // link may lead to any file the player can write.
        if (st.st_uid != ::geteuid() || links == kMaxLinks) return false;
        const std::optional<std::string> target = ReadLinkAt(folder.get(), place.name);
        if (!target) return false;
        place = SplitPath(*target);
        if (place.name.empty()) return false;
        // A relative target starts from the link's folder, as the system
        // would take it.
        Descriptor next(
            ::openat(folder.get(), place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!next.ok()) return false;
        folder = std::move(next);
    }
    return ReplaceFile(folder.get(), place.name, exists ? &st : nullptr, Encoded());
}

bool ProfileFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    return WriteAll(section, {{std::string(key), std::string(value)}});
}

bool ProfileFile::WriteAll(std::string_view section,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
    if (m_path.empty() || m_untouchable) return false;
    auto before = m_lines;
    bool had_newline = m_finalNewline;
    m_finalNewline = true;
    for (const auto& [key, value] : entries) SetInMemory(section, key, value);
    if (Save()) return true;
    // The file on disk kept its old text; keep memory in step with it.
    m_lines = std::move(before);
    m_finalNewline = had_newline;
    return false;
}

}  // namespace zelvane

#include "base/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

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

// Reads the whole file. A missing file reads as empty and succeeds. Anything
// that is there but cannot be read in full fails with `exists` set: a folder,
// a FIFO or device (opened without waiting for a writer), a link that leads
// nowhere or in a loop, no permission, an I/O error.
bool ReadWholeFile(const std::string& path, std::string& out, bool& exists) {
    exists = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        struct stat st {};
        exists = ::lstat(path.c_str(), &st) == 0;
        return !exists;
    }
    exists = true;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) > ProfileFile::kMaxFileBytes) {
        ::close(fd);
        return false;
    }
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > ProfileFile::kMaxFileBytes) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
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

}  // namespace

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
    bool exists = false;
    if (!ReadWholeFile(m_path, content, exists)) {
        m_untouchable = exists;
        return;
    }
    Parse(content);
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
            return std::string(SplitKeyValue(m_lines[*line].text)->value);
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

bool ProfileFile::Save() const {
    if (m_path.empty() || m_untouchable) return false;
    // Write through a symbolic link to the file it names, so the link stays;
    // but only through a link of the player's own. Someone else's link may
    // lead to any file the player can write.
    struct stat link {};
    if (::lstat(m_path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        link.st_uid != ::geteuid()) {
        return false;
    }
    std::string target = m_path;
    if (char* real = ::realpath(m_path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    std::string text;
    const char* eol = m_crlf ? "\r\n" : "\n";
    for (size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i].text;
        if (i + 1 < m_lines.size() || m_finalNewline) text += eol;
    }
    std::string content;
    switch (m_encoding) {
        case Encoding::kUtf8: content = std::move(text); break;
        case Encoding::kUtf8Bom: content = std::string(kUtf8Bom) + text; break;
        case Encoding::kUtf16Le: content = std::string(kUtf16LeBom) + Utf8ToUtf16Le(text); break;
    }

    // A new file is the player's alone: it holds the player's identity.
    mode_t mode = 0600;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        // A file marked read-only for everyone is the owner's say that it must
        // not change; the rename below would otherwise replace it anyway.
        if ((st.st_mode & 0222) == 0) return false;
        mode = st.st_mode & 07777;
    }
    std::string tmp = target + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAllBytes(fd, content) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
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

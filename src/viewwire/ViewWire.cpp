/*
 * Frames view messages as an 8-byte big-endian header of code and text length followed by the
 * text. Incoming stream chunks of any size are reassembled by keeping unconsumed bytes pending
 * between calls.
 */
#include "viewwire/ViewWire.h"

namespace zelvane {
namespace {

void PutU32(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

uint32_t GetU32(std::string_view in) {
    // Each byte goes through unsigned char first so a high byte does not sign-extend into the
    // upper bits.
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(in[i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

}  // namespace

std::string EncodeViewMessage(uint32_t code, std::string_view text) {
    if (text.size() > kMaxViewText) return {};
    std::string out;
    out.reserve(kViewHeaderSize + text.size());
    PutU32(out, code);
    PutU32(out, static_cast<uint32_t>(text.size()));
    out.append(text);
    return out;
}

bool ViewMessageReader::Feed(std::string_view bytes, std::vector<ViewMessage>& out) {
    if (m_broken) return false;
    m_pending.append(bytes);
    size_t at = 0;
    // A frame split across reads stays pending. For example, 10 pending bytes whose header
    // announces 5 bytes of text hold only 2, so the loop stops with at still 0 and nothing is
    // erased.
    while (m_pending.size() - at >= kViewHeaderSize) {
        std::string_view head(m_pending.data() + at, kViewHeaderSize);
        uint32_t length = GetU32(head.substr(4));
        // The length is checked before waiting for the text, so an oversized length is refused at
        // once rather than buffered; after that the reader refuses every later call.
        if (length > kMaxViewText) {
            m_broken = true;
            m_pending.clear();
            return false;
        }
        if (m_pending.size() - at - kViewHeaderSize < length) break;
        out.push_back({GetU32(head), m_pending.substr(at + kViewHeaderSize, length)});
        at += kViewHeaderSize + length;
    }
    m_pending.erase(0, at);
    return true;
}

}  // namespace zelvane

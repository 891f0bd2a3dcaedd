#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane {

// One message of the view channel: a command code and its UTF-8 text.
struct ViewMessage {
    uint32_t code = 0;
    std::string text;

    bool operator==(const ViewMessage&) const = default;
};

// Texts are short (an id, an empty string); the cap keeps a broken peer from
// making the other side buffer without end.
inline constexpr size_t kMaxViewText = 64 * 1024;
inline constexpr size_t kViewHeaderSize = 8;

// On the wire a message is the code and the text's length in bytes, both
// 32-bit big-endian, then the text. Empty when the text is over the cap.
std::string EncodeViewMessage(uint32_t code, std::string_view text);

// Cuts the byte stream of a connection back into messages.
class ViewMessageReader {
public:
    // Appends the bytes and moves every whole message to `out`. False once a
    // message announces a text over the cap: the stream cannot be trusted
    // after that and the connection is dropped.
    bool Feed(std::string_view bytes, std::vector<ViewMessage>& out);

private:
    std::string m_pending;
    bool m_broken = false;
};

}  // namespace zelvane

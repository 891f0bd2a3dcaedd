// The view channel's byte stream from a broken or hostile peer: cutting it
// into messages gives the same result however the bytes arrive, and every
// message read encodes back to the bytes it came from.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "viewwire/ViewWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the size of the pieces the stream arrives in.
    const size_t piece = 1 + data[0] % 13;
    std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

    zelvane::ViewMessageReader whole;
    std::vector<zelvane::ViewMessage> at_once;
    const bool whole_ok = whole.Feed(stream, at_once);

    zelvane::ViewMessageReader pieces;
    std::vector<zelvane::ViewMessage> bit_by_bit;
    bool pieces_ok = true;
    for (size_t at = 0; at < stream.size() && pieces_ok; at += piece) {
        pieces_ok = pieces.Feed(stream.substr(at, piece), bit_by_bit);
    }
    if (whole_ok != pieces_ok || at_once != bit_by_bit) std::abort();

    std::string encoded;
    for (const auto& m : at_once) {
        if (m.text.size() > zelvane::kMaxViewText) std::abort();
        encoded += zelvane::EncodeViewMessage(m.code, m.text);
    }
    if (stream.substr(0, encoded.size()) != encoded) std::abort();
    return 0;
}

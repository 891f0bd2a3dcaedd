#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvane {

// What a notification bubble has room for: a summary is one line of a title,
// a body a few lines of text. A longer text would be cut by the server
// wherever it likes, or grow the bubble over the screen.
inline constexpr size_t kNotificationSummaryChars = 64;
inline constexpr size_t kNotificationBodyChars = 200;

// A text from outside as a notification shows it, as plain text: valid UTF-8
// (a broken byte becomes U+FFFD), line breaks and tabs each one space, no
// other control characters (C0, DEL, C1), no marks, embeddings, overrides or
// isolates of the writing direction, and at most `max_chars` characters, the
// last of them "…" where the text was cut.
std::string PlainNotificationText(std::string_view text, size_t max_chars);

// The text with the five characters that mean something in the servers'
// markup (& < > ' ") written as entities, so that it shows as it reads.
std::string EscapeNotificationMarkup(std::string_view text);

struct NotificationText {
    std::string summary;
    std::string body;
};

// Summary and body as they go to the server. The summary is never markup;
// the body is, where the server says it takes "body-markup", and is then
// escaped after it was cut, so that no entity is cut in two.
NotificationText CleanNotificationText(std::string_view summary, std::string_view body,
                                       bool body_markup);

}  // namespace zelvane

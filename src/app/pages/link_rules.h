// Which addresses the pages may hand to the user's default browser or mail program.
#pragma once

#include <string_view>

namespace mochi {

// Only links a user would expect a browser, mail or phone program to open: http, https, mailto
// and tel, with no white space or control character anywhere (a handler might split the
// address there), and mail links asking for nothing beyond a subject, a body and copies (a
// mail program told to attach a file would send it).
bool link_allowed(std::string_view uri);

} // namespace mochi

// The page-to-host channel: one JSON message per call, answered with one JSON result or one
// failure text. Only our own pages that carry this run's channel token are answered.
#pragma once

#include "app/commands/dispatcher.h"
#include "app/pages/page_facilities.h"

#include <functional>
#include <string>
#include <string_view>

namespace mochi {

// Message: {"token": "...", "cmd": "<host command>", "args": {...}}
//      or  {"token": "...", "op": "<platform operation>", "args": {...}}
class CommandChannel {
  public:
    using Reply = std::function<void(Result<std::string>)>; // result as JSON text
    CommandChannel(std::string token, Dispatcher& dispatcher, PageFacilities& facilities);

    // `page_uri` is the address the calling web view shows now.
    void handle(std::string_view label, std::string_view page_uri, std::string_view message, Reply reply);
    const std::string& token() const { return m_token; }

  private:
    std::string m_token;
    Dispatcher& m_dispatcher;
    PageFacilities& m_facilities;
};

// True for addresses of our own page origin, e.g. "mochi://localhost/index.html".
bool is_own_page(std::string_view uri);

} // namespace mochi

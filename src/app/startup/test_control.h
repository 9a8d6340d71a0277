// A driver socket for the end-to-end tests and the start-up benchmark. It exists only when both
// MOCHI_DEBUG_DIR and MOCHI_TEST_CONTROL=1 are set: then "$MOCHI_DEBUG_DIR/control.sock" (mode
// 600) takes one JSON line {"label": "...", "body": "..."}, runs the body as an async function
// in that window's page and answers one line {"ok": true, "value": ...} or {"ok": false,
// "error": "..."}. In that mode links are not handed to a browser either: each one is appended as
// a line to "$MOCHI_DEBUG_DIR/opened-links", where the tests read it.
#pragma once

#include "core/result.h"
#include "platform/link_opener.h"
#include "platform/window_shell.h"

#include <memory>
#include <optional>
#include <string>

namespace mochi {

// The debug folder when the test-control mode is on.
std::optional<std::string> test_control_folder();

Result<void> start_test_control(WindowShell& shell, const std::string& socket_path);

std::unique_ptr<LinkOpener> make_link_log(const std::string& file);

} // namespace mochi

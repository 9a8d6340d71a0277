// A driver socket for the end-to-end tests and the start-up benchmark. It exists only when both
// MOCHI_DEBUG_DIR and MOCHI_TEST_CONTROL=1 are set: then "$MOCHI_DEBUG_DIR/control.sock" (mode
// 600) takes one JSON line {"label": "...", "body": "..."}, runs the body as an async function
// in that window's page and answers one line {"ok": true, "value": ...} or {"ok": false,
// "error": "..."}.
#pragma once

#include "core/result.h"
#include "platform/window_shell.h"

#include <string>

namespace mochi {

Result<void> start_test_control(WindowShell& shell, const std::string& socket_path);

} // namespace mochi

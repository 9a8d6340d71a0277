// The session's screen lock as D-Bus tells it: the session's screen saver, else logind.
#pragma once

namespace mochi {

// True when org.freedesktop.ScreenSaver says it is active; when no such service answers,
// logind's LockedHint for this session. Each call waits at most 500 ms and starts no service;
// every failure answers false.
bool session_locked();

} // namespace mochi

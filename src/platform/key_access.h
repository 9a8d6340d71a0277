// Whether this process can listen to the keyboard: on X11 no permission exists, so the answer is
// whether the key monitor can open the display and the server speaks XInput 2.2.
#pragma once

namespace mochi {

bool key_events_available();

} // namespace mochi

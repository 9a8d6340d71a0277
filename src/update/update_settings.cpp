#include "update/update_settings.h"

#include <cstdlib>
#include <string_view>

#if !defined(MOCHI_UPDATE_ENDPOINT) || !defined(MOCHI_UPDATE_PUBKEY) || !defined(MOCHI_UPDATE_PLATFORM)
#error "the update settings must be defined by the build"
#endif

namespace mochi {

namespace {

bool test_control_mode() {
    const char* debug = std::getenv("MOCHI_DEBUG_DIR");
    const char* control = std::getenv("MOCHI_TEST_CONTROL");
    return debug && *debug && control && std::string_view(control) == "1";
}

void override_from(const char* name, std::string& value) {
    if (const char* text = std::getenv(name); text && *text) value = text;
}

} // namespace

UpdateSettings update_settings() {
    UpdateSettings settings{MOCHI_UPDATE_ENDPOINT, MOCHI_UPDATE_PUBKEY, MOCHI_UPDATE_PLATFORM, {}};
    if (test_control_mode()) {
        override_from("MOCHI_UPDATE_ENDPOINT", settings.endpoint);
        override_from("MOCHI_UPDATE_PUBKEY", settings.public_key);
        override_from("MOCHI_UPDATE_CA", settings.extra_ca_file);
    }
    return settings;
}

} // namespace mochi

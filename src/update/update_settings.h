// Where updates come from and who must have signed them: release values built in, which only
// the end-to-end test-control mode (MOCHI_DEBUG_DIR set and MOCHI_TEST_CONTROL=1) may replace
// with MOCHI_UPDATE_ENDPOINT, MOCHI_UPDATE_PUBKEY and MOCHI_UPDATE_CA (a PEM file trusted instead
// of the system's certificates).
#pragma once

#include <string>

namespace mochi {

struct UpdateSettings {
    std::string endpoint;      // https address of the manifest
    std::string public_key;    // Base64 of a minisign public-key file; empty: updates not set up
    std::string platform;      // the manifest's entry for this build, e.g. "linux-x86_64"
    std::string extra_ca_file; // empty outside the test-control mode
};

UpdateSettings update_settings();

} // namespace mochi

// The update facility behind the pages' check and download-and-install calls. Both block (they
// run on a worker thread). Installing replaces the user install folder only: the release is
// downloaded beside it, its minisign signature and trusted comment checked, unpacked into a fresh
// sibling folder, swapped in with one rename and the old folder removed. Any failure leaves the
// installed application as it was.
#pragma once

#include "core/result.h"
#include "platform/https_client.h"
#include "update/release_manifest.h"
#include "update/update_settings.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace mochi {

struct UpdateOffer {
    std::string version;
    std::string notes;
    std::string date;
};

struct UpdaterDeps {
    HttpsClient& https;
    UpdateSettings settings;
    std::string running_version;
    std::string mochi_path; // the running `mochi`: its folder is what gets replaced
    long process_id;
    std::function<Result<void>(const std::string&, const std::string&)> exchange_folders;
};

class Updater {
  public:
    explicit Updater(UpdaterDeps deps) : m_deps(std::move(deps)) {}

    // Nothing when the endpoint offers no newer release than the running one.
    Result<std::optional<UpdateOffer>> check();
    // Installs what the last check offered.
    Result<void> download_and_install();

  private:
    Result<void> install(const ReleaseManifest& release, const std::string& folder,
                         const std::string& parent);

    UpdaterDeps m_deps;
    std::mutex m_mutex;
    std::optional<ReleaseManifest> m_pending;
};

} // namespace mochi

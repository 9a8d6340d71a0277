// The pages' update calls: "updater.check" answers {version, notes, date} or null, and
// "updater.download_and_install" answers null once the new version is in place (the page then
// restarts through "process.restart"). Both run on a worker thread and answer on the main thread.
#pragma once

#include "app/pages/page_facilities.h"

#include <string>

namespace mochi {

void add_update_ops(PageFacilities& facilities, WindowShell& shell, const std::string& mochi_path);

} // namespace mochi

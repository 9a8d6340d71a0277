#include "app/pages/update_ops.h"

#include "core/version.h"
#include "platform/folder_exchange.h"
#include "update/updater.h"

#include <atomic>
#include <memory>
#include <thread>
#include <unistd.h>

namespace mochi {

namespace {

struct UpdateState {
    std::unique_ptr<HttpsClient> https;
    std::unique_ptr<Updater> updater;
    std::atomic<bool> installing{false}; // checks may overlap; installs may not
};

// Runs `work` on its own thread and hands its answer to `reply` on the main thread.
void in_background(WindowShell& shell, std::shared_ptr<UpdateState> state, CommandReply reply,
                   std::function<CommandResult(Updater&)> work) {
    std::thread([&shell, state, reply = std::move(reply), work = std::move(work)]() mutable {
        CommandResult result = work(*state->updater);
        shell.post(
            [reply = std::move(reply), result = std::move(result)]() mutable { reply(std::move(result)); });
    }).detach();
}

} // namespace

void add_update_ops(PageFacilities& facilities, WindowShell& shell, const std::string& mochi_path) {
    auto state = std::make_shared<UpdateState>();
    UpdateSettings settings = update_settings();
    state->https = make_https_client(settings.extra_ca_file);
    state->updater =
        std::make_unique<Updater>(UpdaterDeps{*state->https, std::move(settings), std::string(app_version()),
                                              mochi_path, static_cast<long>(::getpid()), &exchange_folders});

    facilities.add("updater.check", [&shell, state](const std::string&, const Json&, CommandReply reply) {
        in_background(shell, state, std::move(reply), [](Updater& updater) -> CommandResult {
            auto offer = updater.check();
            if (!offer) return failure(offer.error());
            if (!*offer) return Json();
            return Json{{"version", (*offer)->version}, {"notes", (*offer)->notes}, {"date", (*offer)->date}};
        });
    });
    facilities.add(
        "updater.download_and_install", [&shell, state](const std::string&, const Json&, CommandReply reply) {
            if (state->installing.exchange(true)) {
                reply(failure("an update is already being installed"));
                return;
            }
            in_background(shell, state, std::move(reply), [state](Updater& updater) -> CommandResult {
                auto installed = updater.download_and_install();
                state->installing = false;
                if (!installed) return failure(installed.error());
                return Json();
            });
        });
}

} // namespace mochi

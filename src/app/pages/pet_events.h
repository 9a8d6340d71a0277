// Host events for the pet page, raised from any thread and delivered on the main thread.
#pragma once

#include "app/pages/host_events.h"
#include "platform/window_shell.h"

namespace mochi {

class PetEvents final : public HostEvents {
  public:
    explicit PetEvents(WindowShell& shell) : m_shell(shell) {}
    void emit_to_pet(std::string_view event, Json payload) override;

  private:
    WindowShell& m_shell;
};

} // namespace mochi

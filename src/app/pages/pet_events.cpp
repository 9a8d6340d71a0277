#include "app/pages/pet_events.h"

#include "app/pages/app_config.h"

namespace mochi {

void PetEvents::emit_to_pet(std::string_view event, Json payload) {
    m_shell.post([&shell = m_shell, event = std::string(event), payload = std::move(payload)] {
        shell.deliver(kPetLabel, event, payload);
    });
}

} // namespace mochi

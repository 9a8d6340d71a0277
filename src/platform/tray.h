// The application's icon in the system tray (a StatusNotifierItem where a host exists) with its
// menu, which opens on a click.
#pragma once

#include "core/result.h"
#include "platform/menu.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mochi {

// `width` x `height` RGBA pixels, straight alpha, row by row from the top left.
struct TrayImage {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
};

class Tray {
  public:
    virtual ~Tray() = default;
    // Creates the icon; a second call replaces icon, menu and tooltip.
    virtual Result<void> show(const TrayImage& icon, const Menu& menu, const std::string& tooltip) = 0;
    // Replaces whichever is given; does nothing while no icon exists.
    virtual Result<void> update(const std::optional<TrayImage>& icon, const std::optional<Menu>& menu,
                                const std::optional<std::string>& tooltip) = 0;
    virtual bool exists() const = 0;
};

// `id` names the icon to the tray host; menu choices reach `choice`.
std::unique_ptr<Tray> make_system_tray(std::string id, MenuChoice choice);

} // namespace mochi

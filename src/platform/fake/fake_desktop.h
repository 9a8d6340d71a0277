// In-memory tray, pop-up menus, global shortcuts and start at login: app logic runs against
// them in tests without a window system or a session bus.
#pragma once

#include "platform/autostart.h"
#include "platform/global_shortcuts.h"
#include "platform/menu.h"
#include "platform/tray.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mochi {

class FakeTray final : public Tray {
  public:
    explicit FakeTray(MenuChoice choice = {}) : m_choice(std::move(choice)) {}
    std::optional<TrayImage> icon;
    std::optional<Menu> menu;
    std::string tooltip;
    int icon_changes = 0;
    std::optional<std::string> fail;

    Result<void> show(const TrayImage& image, const Menu& items, const std::string& tip) override {
        if (fail) return failure(*fail);
        icon = image;
        menu = items;
        tooltip = tip;
        ++icon_changes;
        return {};
    }
    Result<void> update(const std::optional<TrayImage>& image, const std::optional<Menu>& items,
                        const std::optional<std::string>& tip) override {
        if (!exists()) return {};
        if (tip) tooltip = *tip;
        if (image) {
            icon = image;
            ++icon_changes;
        }
        if (items) menu = items;
        return {};
    }
    bool exists() const override { return icon.has_value(); }
    void choose(const std::string& id) const {
        if (m_choice) m_choice(id);
    }
    void set_choice(MenuChoice choice) { m_choice = std::move(choice); }

  private:
    MenuChoice m_choice;
};

class FakePopupMenus final : public PopupMenus {
  public:
    std::string label;
    std::optional<Menu> shown;
    MenuChoice choice;
    Result<void> popup(std::string_view at, const Menu& menu, MenuChoice on_choice) override {
        label = std::string(at);
        shown = menu;
        choice = std::move(on_choice);
        return {};
    }
};

class FakeGlobalShortcuts final : public GlobalShortcuts {
  public:
    std::set<std::string> taken; // combinations another client holds
    std::vector<std::string> registered;
    Result<void> add(const std::string& accelerator) override {
        if (taken.count(accelerator)) return failure("taken: " + accelerator);
        registered.push_back(accelerator);
        return {};
    }
    void remove_all() override { registered.clear(); }
};

class FakeAutostart final : public Autostart {
  public:
    bool enabled = false;
    std::optional<std::string> fail;
    Result<bool> is_enabled() override { return enabled; }
    Result<void> enable() override {
        if (fail) return failure(*fail);
        enabled = true;
        return {};
    }
    Result<void> disable() override {
        if (fail) return failure(*fail);
        enabled = false;
        return {};
    }
    Result<bool> refresh() override { return false; }
};

} // namespace mochi

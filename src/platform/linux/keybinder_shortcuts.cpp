// Global shortcuts through keybinder: a passive X key grab on the root window for each
// combination (with every Caps Lock and Num Lock variant); a grab another client holds fails.
#include "platform/global_shortcuts.h"
#include "platform/linux/shortcut_text.h"

#include <keybinder.h>
#include <vector>

namespace mochi {

namespace {

struct Binding {
    std::string accelerator; // as the page wrote it
    std::string keystring;   // as keybinder reads it
    std::function<void(const std::string&)>* pressed;
};

class KeybinderShortcuts final : public GlobalShortcuts {
  public:
    explicit KeybinderShortcuts(std::function<void(const std::string&)> pressed)
        : m_pressed(std::move(pressed)) {
        static const bool ready = [] {
            keybinder_init();
            return true;
        }();
        (void)ready;
    }
    ~KeybinderShortcuts() override { remove_all(); }

    Result<void> add(const std::string& accelerator) override {
        auto keystring = keybinder_keystring(accelerator);
        if (!keystring) return failure(keystring.error());
        for (const auto& bound : m_bindings)
            if (bound->keystring == *keystring) return {};
        auto binding = std::make_unique<Binding>(Binding{accelerator, *keystring, &m_pressed});
        const gboolean grabbed = keybinder_bind(
            keystring->c_str(),
            +[](const char*, void* data) {
                auto* binding = static_cast<Binding*>(data);
                if (*binding->pressed) (*binding->pressed)(binding->accelerator);
            },
            binding.get());
        if (!grabbed) return failure("단축키를 다른 프로그램이 쓰고 있다: " + accelerator);
        m_bindings.push_back(std::move(binding));
        return {};
    }

    void remove_all() override {
        for (const auto& binding : m_bindings)
            keybinder_unbind_all(binding->keystring.c_str());
        m_bindings.clear();
    }

  private:
    std::function<void(const std::string&)> m_pressed;
    std::vector<std::unique_ptr<Binding>> m_bindings;
};

} // namespace

std::unique_ptr<GlobalShortcuts> make_global_shortcuts(std::function<void(const std::string&)> pressed) {
    return std::make_unique<KeybinderShortcuts>(std::move(pressed));
}

} // namespace mochi

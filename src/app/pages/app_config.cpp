#include "app/pages/app_config.h"

namespace mochi {

WindowSpec pet_window_spec() {
    WindowSpec spec;
    spec.label = kPetLabel;
    spec.page = "index.html";
    spec.title = kProductName;
    spec.width = 300;
    spec.height = 160;
    spec.kind = WindowKind::Pet;
    spec.visibility = Visibility::Hidden;
    return spec;
}

WindowSpec play_window_spec(std::string_view clean_tab) {
    WindowSpec spec;
    spec.label = kPlayLabel;
    spec.page = "play.html?tab=" + std::string(clean_tab);
    spec.title = "모찌 놀이";
    spec.width = 560;
    spec.height = 800;
    spec.min_width = 480;
    spec.min_height = 520;
    return spec;
}

WindowSpec settings_window_spec() {
    WindowSpec spec;
    spec.label = kSettingsLabel;
    spec.page = "settings.html";
    spec.title = "모찌 설정";
    spec.width = 660;
    spec.height = 540;
    spec.min_width = 560;
    spec.min_height = 440;
    return spec;
}

} // namespace mochi

// The application's fixed configuration: identity, the window that exists from the start, the
// security policy of its pages and where the pages live. Nothing here changes at run time.
#pragma once

#include "platform/window_shell.h"

#include <string_view>

namespace mochi {

inline constexpr std::string_view kProductName = "모찌";
inline constexpr std::string_view kBundleId = "com.lanternmill.mochi";
inline constexpr std::string_view kDescription = "화면 한쪽에 사는 데스크톱 펫";
inline constexpr std::string_view kPackageName = "mochi";

// Pages are served under this origin only; the command channel answers nothing else.
inline constexpr std::string_view kPageScheme = "mochi";
inline constexpr std::string_view kPageHost = "localhost";
inline constexpr std::string_view kPageOrigin = "mochi://localhost";

inline constexpr std::string_view kWeatherOrigin = "https://api.open-meteo.com";
inline constexpr std::string_view kAirQualityOrigin = "https://air-quality-api.open-meteo.com";
inline constexpr std::string_view kMakerOrigin = "https://lanternmill.com";

// Sounds are fetched from the page's own origin and played from blob URLs (the custom scheme cannot
// feed a media element directly). The weather services are the only outside origins a page may
// reach; links to the maker's site open in the browser and updates are fetched by the host.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self'; media-src 'self' blob:; connect-src 'self' https://api.open-meteo.com "
    "https://air-quality-api.open-meteo.com";

inline constexpr std::string_view kPetLabel = "pet";
inline constexpr std::string_view kPlayLabel = "play";
inline constexpr std::string_view kSettingsLabel = "settings";

// The pet window: transparent, undecorated, hidden until the pet page has placed it.
WindowSpec pet_window_spec();
WindowSpec play_window_spec(std::string_view clean_tab);
WindowSpec settings_window_spec();

} // namespace mochi

// The host's everyday JSON: command arguments and results, event payloads, received hook lines.
// Ordered, so that objects keep the member order they were built or received in.
#pragma once

#include "core/json_text.h"
#include "core/result.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace mochi {

using Json = nlohmann::ordered_json;

// The failure of text nested deeper than kMaxJsonNesting.
inline std::string json_too_deep_text() {
    return "중첩이 " + std::to_string(kMaxJsonNesting) + "단계를 넘는다";
}

// Parses `text`, refusing nesting deeper than kMaxJsonNesting before a value is built: copying,
// comparing and rendering a Json recurse once per level, so no deeper value may ever exist here.
inline Result<Json> parse_json(std::string_view text) {
    if (!json_nesting_within(text)) return failure(json_too_deep_text());
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return failure("JSON 이 아니다");
    return parsed;
}

} // namespace mochi

// A value or one failure message: how every fallible operation in the host answers.
#pragma once

#include <string>
#include <tl/expected.hpp>
#include <utility>

namespace mochi {

template <class T> using Result = tl::expected<T, std::string>;

// `return failure("...")` reads better than spelling out tl::unexpected at every site.
inline tl::unexpected<std::string> failure(std::string message) {
    return tl::unexpected<std::string>(std::move(message));
}

// The system's own description of an errno value, as the platform words it.
std::string system_error_text(int error_number);

} // namespace mochi

// Native message and confirmation dialogs; the answer arrives later through a callback.
#pragma once

#include "core/utf8.h"

#include <functional>
#include <string>
#include <string_view>

namespace mochi {

enum class DialogKind { Info, Warning, Error };
enum class DialogButtons { Ok, OkCancel };
enum class DialogAnswer { Ok, Cancel };

struct DialogSpec {
    std::string title;
    std::string message;
    DialogKind kind = DialogKind::Info;
    DialogButtons buttons = DialogButtons::Ok;
    std::string ok_label;     // empty: the platform's own
    std::string cancel_label; // empty: the platform's own
};

// A page may ask for any text; laying out a mebibyte of it would freeze the interface for
// minutes. Longer texts are cut with an ellipsis before a dialog is built.
inline constexpr std::size_t kDialogMessageChars = 2000;
inline constexpr std::size_t kDialogMessageLines = 20;
inline constexpr std::size_t kDialogTitleChars = 100;
inline constexpr std::size_t kDialogButtonChars = 40;

inline DialogSpec capped(DialogSpec spec) {
    spec.title = shorten_text(spec.title, kDialogTitleChars, 1);
    spec.message = shorten_text(spec.message, kDialogMessageChars, kDialogMessageLines);
    spec.ok_label = shorten_text(spec.ok_label, kDialogButtonChars, 1);
    spec.cancel_label = shorten_text(spec.cancel_label, kDialogButtonChars, 1);
    return spec;
}

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Never blocks: `done` runs on the main thread once the user answers (closing = Cancel).
    virtual void show(std::string_view parent_label, const DialogSpec& spec,
                      std::function<void(DialogAnswer)> done) = 0;
};

} // namespace mochi

// Native message and confirmation dialogs; the answer arrives later through a callback.
#pragma once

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

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Never blocks: `done` runs on the main thread once the user answers (closing = Cancel).
    virtual void show(std::string_view parent_label, const DialogSpec& spec,
                      std::function<void(DialogAnswer)> done) = 0;
};

} // namespace mochi

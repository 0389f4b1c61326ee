#pragma once
// The consent form a player sees: a dialog modal in the window (the game runs on beneath it) whose
// buttons are bound to `ConsentForm.accept`, `ConsentForm.reject` and `ConsentForm.options`.
// Options opens the page that says what each choice means; accept or reject answers the form.

#include "platform/ads/consent_service.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

#include <functional>

namespace ho {

class Registry;

class ConsentDialog : public ComponentOf<ConsentDialog> {
public:
    void accept() { answer(ConsentChoice::accepted); }
    void reject() { answer(ConsentChoice::rejected); }
    void options();

    bool answered() const { return answered_; }
    bool options_open() const { return options_open_; }

    std::function<void(ConsentChoice)> on_answer;
    Ref<Object> summary;
    Ref<Object> details;

private:
    void answer(ConsentChoice choice);
    bool answered_ = false;
    bool options_open_ = false;
};

void register_consent_dialog(Registry& registry);

}  // namespace ho

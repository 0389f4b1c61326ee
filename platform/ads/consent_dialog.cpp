/*
 * Runs the open consent form: options() swaps its two pages until the first answer, which closes
 * the form and passes the choice on.
 */
#include "platform/ads/consent_dialog.h"

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace ho {

void ConsentDialog::options() {
    if (answered_) return;
    options_open_ = !options_open_;
    if (Object* d = details.get()) d->set_active(options_open_);
    if (Object* s = summary.get()) s->set_active(!options_open_);
}

void ConsentDialog::answer(ConsentChoice choice) {
    if (answered_) return;
    // Set before the callback runs, so a second press is ignored and consent_showing() is already
    // false inside it.
    answered_ = true;
    object().set_active(false);
    world().destroy(&object());
    if (on_answer) on_answer(choice);
}

// Registered under the name the form's buttons are bound to.
void register_consent_dialog(Registry& registry) {
    registry.add<ConsentDialog>("ConsentForm")
        .op("accept", &ConsentDialog::accept)
        .op("reject", &ConsentDialog::reject)
        .op("options", &ConsentDialog::options);
}

}  // namespace ho

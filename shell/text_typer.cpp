/*
 * Takes the label's text away at start and gives it back one character at a time from a routine.
 */
#include "shell/text_typer.h"

#include "shell/wiring.h"

namespace game {

void text_typer::start() {
    ho::Text* label = require_on_object<ho::Text>(&object(), "text_typer");
    if (!label) return;
    textComp.reset(label);
    // Saved before the label is cleared, as the routine types from this copy.
    message = label->text;
    label->text.clear();
    start_routine(TypeText());
}

ho::Routine text_typer::TypeText() {
    // The message is copied: the routine must not read a field the scene may change meanwhile.
    const std::string letters = message;
    for (char letter : letters) {
        // Without an audio source the typing goes on silently.
        if (ho::AudioSource* source = audio_source.get()) source->PlayOneShot(type_sound);
        if (ho::Text* label = textComp.get()) label->text += letter;
        // Keeps letters at least a frame apart even when letterPause is 0.
        co_await ho::next_frame();
        co_await ho::wait_seconds(letterPause);
    }
}

void register_text_typer(ho::Registry& registry) {
    registry.add<text_typer>("text_typer")
        .field("letterPause", &text_typer::letterPause)
        .field("audio_source", &text_typer::audio_source)
        .field("type_sound", &text_typer::type_sound);
}

}  // namespace game

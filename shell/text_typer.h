#pragma once
// Types a text label out letter by letter, a sound for each letter (spaces too), from the label's
// first frame: a letter, one frame, `letterPause` seconds of game time, the next letter. A paused
// game holds the typing; showing the label again later does not type it again.

#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"

#include <string>

namespace game {

class text_typer : public ho::ComponentOf<text_typer> {
public:
    float letterPause = 0.2f;
    std::string message;
    ho::Ref<ho::Text> textComp;
    ho::Ref<ho::AudioSource> audio_source;
    std::string type_sound = "typing";

    void start() override;
    ho::Routine TypeText();
};

void register_text_typer(ho::Registry& registry);

}  // namespace game

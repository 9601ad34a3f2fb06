#include "engine/ui/Translations.h"

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

namespace eng {

std::string translate(std::string_view key, std::string_view fallback) {
    const Engine* engine = Engine::tryInstance();
    const Translations* texts = engine ? engine->service<Translations>() : nullptr;
    if (texts) return texts->get(key, fallback);
    return std::string(fallback.empty() ? key : fallback);
}

void retranslateTexts(Engine& engine) {
    for (const auto& object : engine.objects())
        for (const auto& c : object->components())
            if (auto* text = dynamic_cast<Text*>(c.get())) text->retranslate();
}

}  // namespace eng

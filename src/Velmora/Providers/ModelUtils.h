#pragma once

// Pure functions over model ids ("gpt-4o", "claude-opus-4-1",
// "openai/gpt-4o-mini"): the name shown, the family and maker, the icon, and
// whether an id is region-allowed or an outdated built-in model. Every model
// label, icon and section title goes through them.

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class ModelUtils {
public:
    // "gpt-4o-mini" -> "GPT 4O Mini", "claude-opus-4-1" -> "Claude Opus 4.1";
    // stripDate removes a trailing date or build stamp first. The system's own
    // model reads "System Model".
    static QString displayName(const QString &model, bool stripDate = false);
    // The family title of the section a model is filed under ("OpenAI", "Claude", ...).
    static QString family(const QString &model);
    // The company that makes the model, "AI service provider" when unknown.
    static QString vendor(const QString &model);
    // The name of the model's icon among the application's images, or none.
    static std::optional<QString> icon(const QString &model);
    static std::optional<QString> icon(const QString &model, const std::function<bool(const QString &)> &imageExists);
    // Whether the application's images hold an image of that name.
    static bool imageExists(const QString &name);
    // Whether the id belongs to a vendor offered under the region restriction.
    static bool isRegionAllowedModel(const QString &model);
    // Whether the last "/"-separated part is exactly an outdated built-in model.
    static bool isDeprecated(const QString &model);
};

} // namespace velmora

/*
 * Converts a tool step's state to and from JSON, using one name table in both directions: writing
 * indexes it by the status, and reading searches it and turns the position back into a status.
 */
#include "Velmora/Persistence/ToolMessage.h"

#include "Foundation/Json.h"

#include <array>
#include <string_view>

namespace velmora {

namespace {
// Must keep the order of ToolMessage::Status: "running" at index 3 is read as Status(3).
constexpr std::array<std::string_view, 6> statusNames{
    "need_user_confirmation", "user_rejected", "user_approved", "running", "finished", "failed",
};
} // namespace

void to_json(nlohmann::json &json, const ToolMessage &message)
{
    json = nlohmann::json::object();
    json["status"] = nlohmann::json::object({{std::string(statusNames[size_t(message.status)]), nlohmann::json::object()}});
    if (message.output)
        json["output"] = *message.output;
}

void from_json(const nlohmann::json &json, ToolMessage &message)
{
    const auto status = json::required<Json>(json, "status");
    // The size is tested before begin() is used, so an empty object is refused without touching a
    // member that is not there.
    if (!status.is_object() || status.size() != 1 || !status.begin().value().is_object()
        || !status.begin().value().empty())
        throw DecodingError(DecodingError::Kind::DataCorrupted, QStringLiteral("status"),
                            QStringLiteral("Expected an object with one case and an empty object as its value."));
    const std::string &name = status.begin().key();
    auto it = std::find(statusNames.begin(), statusNames.end(), name);
    if (it == statusNames.end())
        throw DecodingError(DecodingError::Kind::DataCorrupted, QStringLiteral("status"),
                            QStringLiteral("Unknown status %1.").arg(QString::fromStdString(name)));
    // Assigned only after the checks, so a refused status leaves the message unchanged.
    message.status = ToolMessage::Status(it - statusNames.begin());
    message.output = json::optional<QString>(json, "output");
}

} // namespace velmora

#pragma once

// The state of one tool step, kept as JSON in the content of a "tool" message:
// {"status":{"running":{}}} with "output" added when there is output.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

namespace velmora {

struct ToolMessage {
    enum class Status { need_user_confirmation, user_rejected, user_approved, running, finished, failed };

    Status status = Status::need_user_confirmation;
    std::optional<QString> output;

    bool operator==(const ToolMessage &) const = default;
};

// "status" is an object with exactly one member, named after the case, whose
// value is an empty object; anything else fails to decode.
void to_json(nlohmann::json &json, const ToolMessage &message);
void from_json(const nlohmann::json &json, ToolMessage &message);

} // namespace velmora

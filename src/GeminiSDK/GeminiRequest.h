/*
 * Plain value types that nest into one request body: the request holds turns, a turn holds parts,
 * and a part holds exactly one kind of payload in a variant. Tools and generation settings hang
 * off the request as optionals, so "not set" stays distinct from "empty" or "zero". Callers fill
 * the records and call toJson on the outermost one, which descends into the others; fromJson goes
 * the other way. Equality is defaulted throughout and compares member by member.
 */
#pragma once

// The request side of the Gemini generateContent protocol: the body and its
// turns, parts, tools and generation settings, written with the wire's own
// camelCase keys (no conversion); absent optionals leave no key. A part is
// told apart by which key it carries.

#include "Foundation/JsonFwd.h"
#include "OpenAISDK/JSONValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

namespace velmora {

// A JSON object whose member names are kept exactly as written.
using GeminiObject = QList<std::pair<QString, JSONValue>>;

// Used on both sides of the protocol: the reply decoder reads its function calls into this record
// too.
struct GeminiFunctionCall {
    QString name;
    GeminiObject args;
    friend bool operator==(const GeminiFunctionCall &, const GeminiFunctionCall &) = default;
    // "args" as an object, or failing that as base64 text of a JSON object
    // (an array gives no arguments).
    static GeminiFunctionCall fromJson(const Json &value);
    Json toJson() const;
};

// The result of a call, matched by name; no other identifier is held here.
struct GeminiFunctionResponse {
    QString name;
    GeminiObject response;
    friend bool operator==(const GeminiFunctionResponse &, const GeminiFunctionResponse &) = default;
    static GeminiFunctionResponse fromJson(const Json &value);
    Json toJson() const;
};

// One piece of a turn. The variant admits a single kind at a time, so text together with a
// function call takes two parts.
struct GeminiPart {
    struct Text {
        QString text;
        friend bool operator==(const Text &, const Text &) = default;
    };
    // Same content as Text but a type of its own, so a thought and a text with equal strings
    // compare unequal and are written differently.
    struct Thought {
        QString text;
        friend bool operator==(const Thought &, const Thought &) = default;
    };
    struct InlineData {
        QString mimeType;
        // Held as encoded text; neither conversion decodes it or checks that it is valid base64.
        QString data; // base64
        friend bool operator==(const InlineData &, const InlineData &) = default;
    };
    struct FunctionCall {
        GeminiFunctionCall call;
        // Written beside the call in the part's object and left out when unset.
        std::optional<QString> thoughtSignature;
        friend bool operator==(const FunctionCall &, const FunctionCall &) = default;
    };
    // Text comes first, so a default-constructed part is an empty text and not an invalid state.
    std::variant<Text, Thought, InlineData, FunctionCall, GeminiFunctionResponse> value;

    static GeminiPart text(QString text) { return {Text{std::move(text)}}; }
    friend bool operator==(const GeminiPart &, const GeminiPart &) = default;
    // Tried in order: "text" (a thought when "thought" is true), "inlineData",
    // "functionCall", "functionResponse"; else "Unknown GeminiPart type".
    static GeminiPart fromJson(const Json &value);
    Json toJson() const;
};

// The role is a plain string that is required when reading; no value is checked against a list of
// roles.
struct GeminiContent {
    QString role;
    QList<GeminiPart> parts;
    friend bool operator==(const GeminiContent &, const GeminiContent &) = default;
    static GeminiContent fromJson(const Json &value);
    Json toJson() const;
};

// Shaped like a turn without a role, and carried outside the list of turns.
struct GeminiSystemInstruction {
    QList<GeminiPart> parts;
    friend bool operator==(const GeminiSystemInstruction &, const GeminiSystemInstruction &) = default;
    static GeminiSystemInstruction fromJson(const Json &value);
    Json toJson() const;
};

struct GeminiFunctionDeclaration {
    QString name;
    std::optional<QString> description;
    // The parameter schema as free JSON, passed through without being interpreted.
    std::optional<JSONValue> parameters;
    friend bool operator==(const GeminiFunctionDeclaration &, const GeminiFunctionDeclaration &) = default;
    static GeminiFunctionDeclaration fromJson(const Json &value);
    Json toJson() const;
};

// Has no members, so two values are always equal; only whether the optional holding it is set
// carries meaning.
struct GeminiGoogleSearch {
    friend bool operator==(const GeminiGoogleSearch &, const GeminiGoogleSearch &) = default;
};

struct GeminiTool {
    // An empty list is written as [], an unset one not at all.
    std::optional<QList<GeminiFunctionDeclaration>> functionDeclarations;
    std::optional<GeminiGoogleSearch> googleSearch;
    friend bool operator==(const GeminiTool &, const GeminiTool &) = default;
    static GeminiTool fromJson(const Json &value);
    Json toJson() const;
};

// Apart from a non-finite temperature, no value is checked for range or for fitting together with
// another.
struct GeminiGenerationConfig {
    struct ThinkingConfig {
        // The one setting here that is not optional: once a ThinkingConfig is set, the flag is
        // sent, even as false.
        bool includeThoughts = false;
        // Budget and level are independent; when both are set, both are sent.
        std::optional<std::int64_t> thinkingBudget;
        std::optional<QString> thinkingLevel;
        friend bool operator==(const ThinkingConfig &, const ThinkingConfig &) = default;
        static ThinkingConfig fromJson(const Json &value);
        Json toJson() const;
    };
    struct ImageConfig {
        std::optional<QString> aspectRatio;
        std::optional<QString> imageSize;
        friend bool operator==(const ImageConfig &, const ImageConfig &) = default;
        static ImageConfig fromJson(const Json &value);
        Json toJson() const;
    };
    struct PrebuiltVoiceConfig {
        QString voiceName;
        friend bool operator==(const PrebuiltVoiceConfig &, const PrebuiltVoiceConfig &) = default;
        static PrebuiltVoiceConfig fromJson(const Json &value);
        Json toJson() const;
    };
    struct VoiceConfig {
        std::optional<PrebuiltVoiceConfig> prebuiltVoiceConfig;
        friend bool operator==(const VoiceConfig &, const VoiceConfig &) = default;
        static VoiceConfig fromJson(const Json &value);
        Json toJson() const;
    };
    // Ties a speaker name to a voice; the name is not checked against the prompt here.
    struct SpeakerVoiceConfig {
        QString speaker;
        VoiceConfig voiceConfig;
        friend bool operator==(const SpeakerVoiceConfig &, const SpeakerVoiceConfig &) = default;
        static SpeakerVoiceConfig fromJson(const Json &value);
        Json toJson() const;
    };
    struct MultiSpeakerVoiceConfig {
        QList<SpeakerVoiceConfig> speakerVoiceConfigs;
        friend bool operator==(const MultiSpeakerVoiceConfig &, const MultiSpeakerVoiceConfig &) = default;
        static MultiSpeakerVoiceConfig fromJson(const Json &value);
        Json toJson() const;
    };
    // Holds one voice, a voice for each of several speakers, or both; the type does not force a
    // choice.
    struct SpeechConfig {
        std::optional<VoiceConfig> voiceConfig;
        std::optional<MultiSpeakerVoiceConfig> multiSpeakerVoiceConfig;
        friend bool operator==(const SpeechConfig &, const SpeechConfig &) = default;
        static SpeechConfig fromJson(const Json &value);
        Json toJson() const;
    };

    // Unset leaves the key out, whereas 0.0 is a real value and is written.
    std::optional<double> temperature;
    std::optional<std::int64_t> maxOutputTokens;
    std::optional<ThinkingConfig> thinkingConfig;
    std::optional<QStringList> responseModalities;
    std::optional<ImageConfig> imageConfig;
    std::optional<SpeechConfig> speechConfig;

    friend bool operator==(const GeminiGenerationConfig &, const GeminiGenerationConfig &) = default;
    static GeminiGenerationConfig fromJson(const Json &value);
    // A temperature that is not finite throws EncodingError.
    Json toJson() const;
};

// The complete body. The model is not part of it: the client takes the model id as a separate
// argument.
struct GeminiGenerateContentRequest {
    std::optional<GeminiSystemInstruction> systemInstruction;
    // The turns in list order; the only member written regardless of its contents.
    QList<GeminiContent> contents;
    std::optional<GeminiGenerationConfig> generationConfig;
    std::optional<QList<GeminiTool>> tools;

    friend bool operator==(const GeminiGenerateContentRequest &, const GeminiGenerateContentRequest &) = default;
    static GeminiGenerateContentRequest fromJson(const Json &value);
    Json toJson() const;
};

// Helpers for the JSON object maps of calls and responses.
Json toJson(const GeminiObject &object);
GeminiObject geminiObjectFromJson(const Json &value); // throws DecodingError unless an object

} // namespace velmora

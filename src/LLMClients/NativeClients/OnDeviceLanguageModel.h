#pragma once

// What the chat client of the system's on-device language model needs of the
// model: its availability, sessions built from a transcript and the tools it
// may call, and a reply streamed as snapshots. The tools' argument schemas
// and the arguments the model generates are the model's own structured types
// below, never raw JSON text: the model generates arguments that fit the
// schema, and calls the tool with them.

#include "Foundation/Error.h"
#include "OpenAISDK/JSONValue.h"
#include "Threading/EventChannel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// A schema the model generates a value of: a named object with properties, a
// named choice of texts, an array of one element schema, or a plain text,
// integer, number or Boolean value.
struct DynamicGenerationSchema {
    enum class Kind { object, anyOf, array, string, integer, number, boolean };
    struct Property;

    Kind kind = Kind::string;
    QString name;                        // object, anyOf
    std::optional<QString> description;  // object, anyOf
    std::vector<Property> properties;    // object, in order
    QStringList choices;                 // anyOf
    std::vector<DynamicGenerationSchema> items; // array: its one element schema

    static DynamicGenerationSchema object(QString name, std::optional<QString> description,
                                          std::vector<Property> properties);
    static DynamicGenerationSchema anyOf(QString name, std::optional<QString> description, QStringList choices);
    // Without a minimum or maximum number of elements.
    static DynamicGenerationSchema array(DynamicGenerationSchema item);
    // string, integer, number or boolean, without guides.
    static DynamicGenerationSchema value(Kind kind);

    friend bool operator==(const DynamicGenerationSchema &, const DynamicGenerationSchema &) = default;
};

struct DynamicGenerationSchema::Property {
    QString name;
    std::optional<QString> description;
    DynamicGenerationSchema schema;
    bool isOptional = false;

    friend bool operator==(const Property &, const Property &) = default;
};

// A schema the model can use: a root and the schemas it refers to.
struct GenerationSchema {
    DynamicGenerationSchema root;
    std::vector<DynamicGenerationSchema> dependencies;

    // Throws SchemaError when two different named schemas share a name or a
    // choice offers nothing.
    static GenerationSchema make(DynamicGenerationSchema root, std::vector<DynamicGenerationSchema> dependencies = {});

    struct SchemaError : Error {
        using Error::Error;
    };

    friend bool operator==(const GenerationSchema &, const GenerationSchema &) = default;
};

// A value the model generated, or one made from JSON.
struct GeneratedContent {
    JSONValue value = JSONValue(JSONValue::Object{});

    GeneratedContent() = default; // no properties
    explicit GeneratedContent(JSONValue value) : value(std::move(value)) {}
    // Throws DecodingError for text that is not JSON.
    static GeneratedContent fromJson(const QString &json);
    QString jsonString() const;

    friend bool operator==(const GeneratedContent &, const GeneratedContent &) = default;
};

class OnDeviceLanguageModel {
public:
    enum class Availability { available, deviceNotEligible, notEnabled, modelNotReady, unavailable };

    // A tool the model may call with arguments it generated from the tool's schema.
    class Tool {
    public:
        virtual ~Tool() = default;
        virtual QString name() const = 0;
        virtual QString description() const = 0;
        virtual const GenerationSchema &parameters() const = 0;
        // The tool's output; may throw, which ends the reply with ToolCallError.
        virtual QString call(const GeneratedContent &arguments) = 0;
    };

    // The reply of a tool that failed when the model called it; its message
    // is the tool's own.
    struct ToolCallError : Error {
        ToolCallError(QString toolName, std::exception_ptr underlyingError)
            : Error(errorMessage(underlyingError)), toolName(std::move(toolName)),
              underlyingError(std::move(underlyingError))
        {
        }
        QString toolName;
        std::exception_ptr underlyingError;
    };

    // One turn of the earlier conversation, as the model sees it.
    struct Entry {
        enum class Kind { instructions, prompt, response, toolCalls, toolOutput };
        struct Call {
            QString id;
            QString toolName;
            // No properties when the call had no arguments or they were not JSON.
            GeneratedContent arguments;
            friend bool operator==(const Call &, const Call &) = default;
        };
        Kind kind = Kind::prompt;
        QString id;
        QString text;
        QString toolName;  // toolOutput
        QList<Call> calls; // toolCalls
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    struct Session {
        // Empty for a session without history, tools or instructions.
        QList<Entry> transcript;
        QList<std::shared_ptr<Tool>> tools;
    };
    struct Options {
        std::optional<double> temperature;
        std::optional<qint64> maximumResponseTokens;
        friend bool operator==(const Options &, const Options &) = default;
    };

    virtual ~OnDeviceLanguageModel() = default;

    virtual Availability availability() const = 0;
    // Snapshots of the reply: each the whole text so far. The stream fails
    // with ToolCallError when a tool the model called throws.
    virtual QCoro::Task<EventChannel<QString>> streamResponse(Session session, QString prompt, Options options) = 0;

    // This platform's model: none, so always unavailable.
    static std::shared_ptr<OnDeviceLanguageModel> platformDefault();
};

} // namespace velmora

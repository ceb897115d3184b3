#pragma once

// Shared by the vendor clients' tests: clients made against the scripted
// server's origin from a table row, and the headers a request carried.

#include "LLMClients/ChatCompletions/EngineTestSupport.h"
#include "LLMClients/ChatCompletions/OpenAICompatibleCompletion.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velmora::test {

using Absent = std::optional<QByteArray>;
using Make = std::function<std::shared_ptr<OpenAICompatibleCompletion>(const QString &origin)>;

inline QString originOf(const ScriptedHttpServer &server)
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.port());
}

// A maker of Client from argument makers, each a fixed value or one built from the origin.
template<typename Client, typename... Args>
Make made(Args... args)
{
    return [=](const QString &o) -> std::shared_ptr<OpenAICompatibleCompletion> { return std::make_shared<Client>(args(o)...); };
}
template<typename T>
auto fixed(T value)
{
    return [value](const QString &) { return value; };
}
inline auto at(const char *path)
{
    return [path](const QString &o) { return o + QString::fromUtf8(path); };
}
inline auto atOptional(const char *path)
{
    return [path](const QString &o) { return std::optional<QString>(o + QString::fromUtf8(path)); };
}

// The key "k" and no custom models, the arguments most rows share.
inline const auto key = fixed(QStringLiteral("k"));
inline const auto noModels = fixed(QStringList());

inline QList<QByteArray> valuesOf(const RecordedRequest &request, const QByteArray &name)
{
    QList<QByteArray> values;
    for (const auto &[key, value] : request.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    return values;
}

// Each named header carries exactly this value once; nullopt: not sent.
inline void expectHeaders(const RecordedRequest &sent, const QList<QPair<QByteArray, Absent>> &headers)
{
    for (const auto &[name, value] : headers) {
        // A server drops the white space that ends a value ("Bearer " with an empty key).
        if (value)
            EXPECT_EQ(valuesOf(sent, name), QList<QByteArray>{value->trimmed()}) << name.toStdString();
        else
            EXPECT_TRUE(valuesOf(sent, name).isEmpty()) << name.toStdString();
    }
}

} // namespace velmora::test

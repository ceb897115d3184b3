#pragma once

// The public model catalogue: one JSON document mapping catalogue provider ids
// to providers and their models. Reads it from the catalogue's endpoint or a
// file and writes it back to a file; keeps no state of its own.

#include "Foundation/HttpClient.h"
#include "ModelCard/ModelCardError.h"
#include "ModelCard/Provider.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>
#include <utility>
#include <variant>

namespace velmora::modelcard {

class ModelCardClient {
public:
    ModelCardClient() = default;
    explicit ModelCardClient(QMap<QString, Provider> providers) : providers(std::move(providers)) {}

    // The whole catalogue: catalogue provider id to provider. Implicitly shared,
    // so copies handed to several services cost nothing.
    QMap<QString, Provider> providers;

    // A catalogue larger than this is refused rather than read into memory.
    static constexpr qsizetype maxDocumentBytes = 32 * 1024 * 1024;

    // The document "/api.json" of the public catalogue.
    static const QUrl &defaultURL();

    // One GET of url, made by the fetching helper process (Foundation/HelperFetch.h):
    // the document is decoded here. Transport failures (HttpError) pass through
    // unchanged; a reply that is no HTTP response fails with invalidResponse,
    // any status but 200 with httpError, a body that does not decode with
    // decodingError. Triggering stop ends the transfer (Cancelled).
    static QCoro::Task<ModelCardClient> fetch(QUrl url, std::stop_token stop = {});
    // The same with a transport failure given back instead of thrown (the
    // periodic refresh made offline); the other failures are thrown as above.
    static QCoro::Task<std::variant<ModelCardClient, HttpError>> fetchOrFailure(QUrl url, std::stop_token stop = {});

    // Reads a catalogue file. No file, a folder or an unreadable file fails with
    // fileNotFound; content that does not decode with decodingError.
    static ModelCardClient load(const QString &filePath);

    // Writes the catalogue pretty-printed with sorted keys, atomically: a reader
    // sees the old file or the new one, never half of one. Throws Error.
    void save(const QString &filePath) const;

    // All or nothing: any missing required key, wrong JSON type or malformed
    // text fails the whole document with decodingError.
    static ModelCardClient decode(QByteArrayView document);
    QByteArray encode() const;

    std::optional<Provider> provider(const QString &id) const;
    QList<Model> models(const QString &providerId) const;
    // Models whose id or name contains the query, ignoring letter case.
    QList<std::pair<Provider, Model>> search(const QString &query) const;

    bool operator==(const ModelCardClient &) const = default;
};

} // namespace velmora::modelcard

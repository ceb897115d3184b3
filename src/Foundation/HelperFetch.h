#pragma once

// A GET of a public document (no credentials; redirects to any origin are
// followed) made by a short-lived helper process, velmora-fetch, rather than
// by this process's HttpClient. The HTTP library and the TLS stacks it brings
// hold some 7 MB once loaded, for the life of the process: the launch's only
// request, the model catalogue's refresh, then leaves none of it behind in a
// process that sends nothing else until the user does. The helper makes the
// request with an HttpClient of its own, with this process's proxy, resolver
// and extra CA settings, so it fails as this process's client would.
//
// The helper's answer on its standard output: one header line, then bytes.
//   "status N\n" and, when N is 200, the body;
//   "error KIND CURLCODE\n" and the HttpError's message (UTF-8).

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>

#include "Foundation/HttpClient.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>
#include <variant>

namespace velmora {

struct FetchedDocument {
    int status = 0;
    QByteArray body; // the body of a 200 only
};

// Transport failures throw HttpError with the kind and message HttpClient
// gives them; a body larger than maxBytes HttpError(TooLarge); a helper that
// cannot be started or ends without an answer HttpError(Other). Triggering
// stop ends the helper and throws Cancelled.
QCoro::Task<FetchedDocument> fetchInHelper(QUrl url, qsizetype maxBytes, std::stop_token stop = {});
// The same, with the HttpError given back instead of thrown (only a stop still
// throws): being offline is the usual case of a periodic refresh, and a throw
// that crosses coroutines keeps the unwinding tables it reads resident.
using FetchedOrFailed = std::variant<FetchedDocument, HttpError>;
QCoro::Task<FetchedOrFailed> fetchInHelperOrFailure(QUrl url, qsizetype maxBytes, std::stop_token stop = {});

namespace helperfetch {

// The helper's name among the application's helper programs.
inline constexpr const char *programName = "velmora-fetch";

// Its answer, as it writes it and as fetchInHelper reads it back.
QByteArray statusAnswer(int status, QByteArrayView body);
QByteArray errorAnswer(int kind, int curlCode, const QString &message);
// Returns the document, throws the HttpError, or nullopt for output that is
// no answer (a helper that crashed or was killed).
std::optional<FetchedDocument> readAnswer(const QByteArray &output);
// The same with the HttpError given back.
std::optional<FetchedOrFailed> readAnswerOrFailure(const QByteArray &output);

} // namespace helperfetch

} // namespace velmora

/*
 * Runs the helper for one request and converts its answer to and from bytes.
 * fetchInHelperOrFailure() starts the process, writes the request, waits for the exit and hands
 * the whole output to readAnswerOrFailure(); the two throwing functions only unwrap what their
 * returning counterparts give. The two answer writers and the parser share one format, so they
 * have to change together.
 */
#include "Foundation/HelperFetch.h"

#include "Foundation/HttpClient.h"
#include "Foundation/OnDemandModule.h"
#include "Threading/Cancellation.h"

#include <QMetaObject>
#include <QProcess>

#include <QCoro/QCoroProcess>

namespace velmora {

namespace helperfetch {

QByteArray statusAnswer(int status, QByteArrayView body)
{
    return "status " + QByteArray::number(status) + '\n' + body.toByteArray();
}

QByteArray errorAnswer(int kind, int curlCode, const QString &message)
{
    // The message follows the line break, so its own spaces and line breaks leave the header at
    // exactly three words.
    return "error " + QByteArray::number(kind) + ' ' + QByteArray::number(curlCode) + '\n' + message.toUtf8();
}

std::optional<FetchedDocument> readAnswer(const QByteArray &output)
{
    std::optional<FetchedOrFailed> answer = readAnswerOrFailure(output);
    if (!answer)
        return std::nullopt;
    if (HttpError *failure = std::get_if<HttpError>(&*answer))
        throw std::move(*failure);
    return std::get<FetchedDocument>(std::move(*answer));
}

std::optional<FetchedOrFailed> readAnswerOrFailure(const QByteArray &output)
{
    const qsizetype end = output.indexOf('\n');
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> header = output.left(end).split(' ');
    bool ok = false;
    if (header.size() == 2 && header[0] == "status") {
        const int status = header[1].toInt(&ok);
        if (!ok)
            return std::nullopt;
        // Only the first line break splits the output: "status 200\na\nb" gives 200 with the body
        // "a\nb", while "status 404\nx" gives 404 with an empty body.
        return FetchedDocument{status, status == 200 ? output.mid(end + 1) : QByteArray()};
    }
    if (header.size() == 3 && header[0] == "error") {
        const int kind = header[1].toInt(&ok);
        if (!ok)
            return std::nullopt;
        const int curlCode = header[2].toInt(&ok);
        if (!ok)
            return std::nullopt;
        // Relies on InvalidRequest being the first kind and Other the last; a number outside that
        // range becomes Other, with its message and curl code kept.
        const bool known = kind >= int(HttpError::Kind::InvalidRequest) && kind <= int(HttpError::Kind::Other);
        return HttpError(known ? HttpError::Kind(kind) : HttpError::Kind::Other, QString::fromUtf8(output.mid(end + 1)),
                         curlCode);
    }
    return std::nullopt;
}

} // namespace helperfetch

QCoro::Task<FetchedDocument> fetchInHelper(QUrl url, qsizetype maxBytes, std::stop_token stop)
{
    FetchedOrFailed answer = co_await fetchInHelperOrFailure(std::move(url), maxBytes, std::move(stop));
    if (HttpError *failure = std::get_if<HttpError>(&answer))
        throw std::move(*failure);
    co_return std::get<FetchedDocument>(std::move(answer));
}

QCoro::Task<FetchedOrFailed> fetchInHelperOrFailure(QUrl url, qsizetype maxBytes, std::stop_token stop)
{
    throwIfCancelled(stop);
    // The request goes on the helper's standard input, one base64 line per
    // field: a proxy's URL may hold a password, and a command line is there
    // for every user of the machine to read.
    QByteArray request;
    // The helper tells the fields apart by position: an unset one still sends its empty line, so
    // those after it keep their places.
    for (const QByteArray &field :
         {url.toEncoded(), QByteArray::number(maxBytes), HttpClient::proxyUrl().toUtf8(),
          HttpClient::dnsOverHttpsUrl().toUtf8(), HttpClient::defaultExtraCaFilePath().toUtf8()})
        request += field.toBase64() + '\n';

    QProcess process;
    process.setProgram(helperProgramPath(QLatin1String(helperfetch::programName)));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!co_await qCoro(process).start())
        co_return HttpError(HttpError::Kind::Other,
                            QStringLiteral("The fetching helper could not be started (%1).").arg(process.errorString()));
    process.write(request);
    process.closeWriteChannel();
    // Stopped from any thread: the helper is ended on this one (a call that
    // comes after the process object went is dropped with it).
    const std::stop_callback ending(stop, [helper = &process] {
        // Declared after the process, the callback is destroyed before it, and its destructor
        // waits for a call running on another thread, so the pointer stays valid here. A stop
        // requested while the helper was starting runs this at once.
        QMetaObject::invokeMethod(helper, [helper] { helper->kill(); });
    });
    // The -1 sets no time limit: the wait lasts until the helper exits by itself or is killed.
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(process).waitForFinished(-1);
    // Has to come before the output is judged: a killed helper counts as crashed, and a stop would
    // be returned as an HttpError.
    throwIfCancelled(stop);
    const QByteArray output = process.readAllStandardOutput();
    if (std::optional<FetchedOrFailed> answer = helperfetch::readAnswerOrFailure(output))
        co_return std::move(*answer);
    co_return HttpError(HttpError::Kind::Other,
                        process.exitStatus() == QProcess::CrashExit
                            ? QStringLiteral("The fetching helper crashed.")
                            : QStringLiteral("The fetching helper ended without an answer (exit code %1).")
                                  .arg(process.exitCode()));
}

} // namespace velmora

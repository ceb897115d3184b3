// velmora-fetch: one GET of a public document for the application, which
// then need not load the HTTP library and its TLS stacks itself (see
// Foundation/HelperFetch.h). It reads the request on its standard input, one
// base64 line per field (the URL, the most bytes of body to read, the proxy,
// the DNS-over-HTTPS resolver and the extra CA file, each possibly empty),
// and writes its answer on its standard output.
#include "Foundation/HelperFetch.h"
#include "Foundation/HttpClient.h"
#include "WholeIO/WholeIO.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

using namespace velmora;

namespace {

bool writeAll(const QByteArray &bytes)
{
    return writeWhole(STDOUT_FILENO, bytes.constData(), size_t(bytes.size()));
}

QCoro::Task<> fetch(QUrl url, qsizetype maxBytes)
{
    QByteArray answer;
    try {
        HttpRequest request;
        request.url = std::move(url);
        // A public document without credentials: it may be served from elsewhere.
        request.redirects = RedirectPolicy::AnyOrigin;
        HttpResponse response = co_await HttpClient::forCurrentThread().send(std::move(request));
        QByteArray body;
        if (response.head.status == 200)
            body = co_await response.readAll(maxBytes);
        answer = helperfetch::statusAnswer(response.head.status, body);
    } catch (const HttpError &e) {
        answer = helperfetch::errorAnswer(int(e.kind()), e.curlCode(), e.message());
    }
    QCoreApplication::exit(writeAll(answer) ? 0 : 1);
}

} // namespace

int main(int argc, char **argv)
{
    // Ends with the application.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication app(argc, argv);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QList<QByteArray> fields = input.readAll().split('\n');
    if (fields.size() < 5)
        return 2;
    const auto field = [&fields](int i) { return QString::fromUtf8(QByteArray::fromBase64(fields[i])); };
    bool ok = false;
    const qsizetype maxBytes = QByteArray::fromBase64(fields[1]).toLongLong(&ok);
    if (!ok)
        return 2;
    HttpClient::setProxyUrl(field(2));
    HttpClient::setDnsOverHttpsUrl(field(3));
    HttpClient::setDefaultExtraCaFile(field(4));
    const QUrl url = QUrl::fromEncoded(QByteArray::fromBase64(fields[0]));
    // Inside the event loop, so that an answer found at once still ends it.
    QTimer::singleShot(0, &app, [url, maxBytes] { fetch(url, maxBytes); });
    return app.exec();
}

#pragma once

// Makes the calling process a design-preview process for as long as the scope
// lives: what it shows reads and writes no settings, store or keyring of the
// user (the XDG folders point into a temporary folder, secrets stay in memory),
// records no analytics, and reaches no host but this machine (every request
// to another host is sent to a closed port on the loopback address instead).
// Make it before the QApplication, once.
//
//     int main(int argc, char **argv) {
//         velmora::preview::PreviewScope scope;
//         QApplication app(argc, argv);
//         ...

#include <QString>

#include <memory>

namespace velmora::preview {

class PreviewScope {
public:
    PreviewScope();
    ~PreviewScope();
    PreviewScope(const PreviewScope &) = delete;
    PreviewScope &operator=(const PreviewScope &) = delete;

    // The temporary folder that holds the XDG folders.
    QString root() const;
    // Where requests to other hosts go: a proxy address on the loopback
    // interface that nothing listens on. Tests point it at a listener of their
    // own to see whether anything was sent.
    static QString blockedProxy() { return QStringLiteral("http://127.0.0.1:9"); }
    static void routeRequestsTo(const QString &proxy);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace velmora::preview

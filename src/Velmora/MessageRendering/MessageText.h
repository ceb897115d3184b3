#pragma once

// What the message views ask of C++ besides their models: plain texts styled
// for the reasoning and non-Markdown views, the clipboard, and opening links.
// `MessageText` in QML.

#include "Velmora/MessageRendering/StyledText.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class MessageText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit MessageText(QObject *parent = nullptr);

    // text in the body font at fontSize with a line spacing of 4, in the
    // secondary colour when secondary is set (reasoning), else in the view's.
    Q_INVOKABLE QVariant plain(const QString &text, double fontSize, bool secondary = false) const;
    // The same as one run, with the given line spacing.
    static AttributedString plainString(const QString &text, double fontSize, bool secondary = false,
                                        double lineSpacing = 4);
    Q_INVOKABLE void copy(const QString &text) const;
    // Opens http, https and mailto links in the desktop's handler; anything
    // else (files, other programs' schemes, this application's own links) is
    // refused. False when refused or when no handler took it.
    Q_INVOKABLE bool openLink(const QString &link) const;
    static bool isOpenable(const QUrl &url);
};

} // namespace velmora

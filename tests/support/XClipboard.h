#pragma once

// The X clipboard as another application sees it, through xclip: what it
// reads (the owner may be this process, so the event loop runs meanwhile),
// and a text it owns from outside this process.

#include "support/Await.h"

#include <QByteArray>
#include <QProcess>

namespace velmora::test {

inline QByteArray clipboardThroughXclip()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    spinUntil([&] { return xclip.state() == QProcess::NotRunning; });
    return xclip.readAllStandardOutput();
}

// Gives the clipboard to xclip and waits until it holds it.
inline bool clipboardFromXclip(const QByteArray &text)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    xclip.write(text);
    xclip.closeWriteChannel();
    xclip.waitForFinished(5000);
    return spinUntil([&] { return clipboardThroughXclip() == text; });
}

} // namespace velmora::test

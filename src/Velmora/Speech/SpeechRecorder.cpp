/*
 * Supplies the texts of recording errors and the folder where recordings wait, which is created on
 * demand for its owner alone.
 */
#include "Velmora/Speech/SpeechRecorder.h"

#include "Foundation/FilePermissions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace velmora {

QString RecordingError::message() const
{
    switch (m_kind) {
    case Kind::recordingFailed:
        return m_message;
    case Kind::alreadyRecording:
        return QCoreApplication::translate(
            "RecordingError", "Recording in Progress, Please Stop the Current Recording Before Starting a New One.");
    case Kind::unknownError:
        return QCoreApplication::translate("RecordingError", "Recording : Unknown error");
    case Kind::recordingTooShort:
        return QCoreApplication::translate("RecordingError", "Recording Duration Too Short, Must Be Over 1 Second");
    case Kind::userCancelled:
        return QCoreApplication::translate("RecordingError", "User cancelled");
    }
    // The switch has no default, so a compiler can warn when a new kind lacks its text.
    return {};
}

QString recordingsFolder()
{
    // Qt makes up a runtime folder of its own when the variable is unset, so Qt is asked only when
    // it is set; otherwise the empty root selects the cache folder.
    QString root = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")
        ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        : QString();
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString parent = root + QStringLiteral("/velmora");
    const QString folder = parent + QStringLiteral("/recordings");
    // Voice recordings are the user's words: only the user may read them, from
    // the moment the folder exists.
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    makePrivateFolders(parent);
    if (!QDir().exists(folder))
        QDir().mkdir(folder, owner);
    // mkdir gives the mode only to a folder it creates; this also narrows one that already existed
    // with wider permissions.
    QFile::setPermissions(folder, owner);
    return folder;
}

} // namespace velmora

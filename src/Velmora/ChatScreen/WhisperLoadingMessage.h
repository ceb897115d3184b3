#pragma once

// The placeholder of a recorded voice message while it is being transcribed:
// the recording it stands for, whether the last attempt failed, and the
// owner's action that transcribes the same recording again.
//
// The owner (the input bar) makes one per finished recording, stores its
// retry action here and sets hasOccurredError when an attempt fails. The
// action must hold the placeholder weakly (a QPointer), so the two do not
// keep each other alive. Main thread.

#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmora {

class WhisperLoadingMessage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the input bar for a recording")

    Q_PROPERTY(bool hasOccurredError READ hasOccurredError WRITE setHasOccurredError NOTIFY hasOccurredErrorChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY hasOccurredErrorChanged)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY hasOccurredErrorChanged)
    Q_PROPERTY(QString id READ idText CONSTANT)

public:
    // The recorded file: its name and its path.
    struct AudioFile {
        QString fileName;
        QString filePath;
    };

    WhisperLoadingMessage(bool hasOccurredError, AudioFile audioFile, QObject *parent = nullptr);

    bool hasOccurredError() const { return m_hasOccurredError; }
    void setHasOccurredError(bool value);
    const std::function<void()> &retryCallback() const { return m_retryCallback; }
    void setRetryCallback(std::function<void()> callback) { m_retryCallback = std::move(callback); }
    const AudioFile &audioFile() const { return m_audioFile; }
    void setAudioFile(AudioFile file) { m_audioFile = std::move(file); }
    const QUuid &id() const { return m_id; }
    QString idText() const { return m_id.toString(QUuid::WithoutBraces); }

    QString statusText() const;
    // The context menu offers Retry after a failure.
    bool canRetry() const { return m_hasOccurredError; }
    // The menu's Retry: the owner's action, when there is one.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void hasOccurredErrorChanged();

private:
    bool m_hasOccurredError;
    std::function<void()> m_retryCallback;
    AudioFile m_audioFile;
    const QUuid m_id = QUuid::createUuid();
};

} // namespace velmora

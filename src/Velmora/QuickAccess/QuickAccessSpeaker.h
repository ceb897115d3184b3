#pragma once

// The speaker of one answer card: speak() reads a whole answer from its
// start, with the voice and speech model of the user's settings, through
// the application's engine for reading replies aloud. The engine is made on
// the first speak() and lives as long as the card; a later speak() starts
// over with the text as it then stands.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class StreamingSpeech;
class UserSettings;

class QuickAccessSpeaker : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit QuickAccessSpeaker(QObject *parent = nullptr);
    // settings: where the voice and the model come from (UserSettings::shared() when null).
    explicit QuickAccessSpeaker(UserSettings *settings, QObject *parent = nullptr);
    ~QuickAccessSpeaker() override;

    // Nothing for an empty text.
    Q_INVOKABLE void speak(const QString &text);

private:
    UserSettings *m_settings;
    std::unique_ptr<StreamingSpeech> m_speech;
};

} // namespace velmora

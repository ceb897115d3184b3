#pragma once

// The capture status and the loudness of the most recent captured buffers,
// shared by the capture engine and the windows that draw a waveform. Main
// thread; every change notifies.

#include <QList>
#include <QObject>
#include <QVariantList>

namespace velmora {

class AudioEngineState : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The levels for a view: as power, with silence (−∞) and empty buffers
    // (NaN) clamped to silenceFloor, so a view never draws a non-number.
    Q_PROPERTY(QVariantList levels READ levels NOTIFY powerChanged)

public:
    enum class Status { idle, recording };
    Q_ENUM(Status)

    static constexpr int historyLength = 50;
    static constexpr float silenceFloor = -160.0f;

    using QObject::QObject;

    // Levels in dB relative to full scale, oldest first, at most 50, as measured.
    const QList<float> &power() const { return m_power; }
    QVariantList levels() const;
    Status status() const { return m_status; }

    // Appends a level; past 50 the oldest goes.
    void appendPower(float level);
    void setStatus(Status status);

Q_SIGNALS:
    void powerChanged();
    void statusChanged();

private:
    QList<float> m_power;
    Status m_status = Status::idle;
};

} // namespace velmora

#pragma once

// The dictation window's level meter. WaveformView draws a list of levels (0
// for a bar minHeight tall, 1 for one barHeight tall) as 2-point capsules 2
// points apart, centred on one line, in the secondary colour up to accentStart
// (a fraction of the width) and in the accent colour after it. With an
// animation duration, a new list is reached along a linear path through
// AnimatableFloatArray values: a bar only the new list has grows from level 0,
// one only the old list has sinks to 0 and is then gone.
//
// Waveform holds the rules that turn captured power (dB, oldest first) into
// what the gradient waveform shows: the level of a value, the bars (an idle
// pattern without values, padding before the first measurements) and where
// the accent begins.

#include <QColor>
#include <QList>
#include <QObject>
#include <QQuickPaintedItem>
#include <QVariantAnimation>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// A list of levels as a vector for animation: lists of different lengths are
// extended with zeros for every operation.
struct AnimatableFloatArray {
    QList<float> values;

    static AnimatableFloatArray zero() { return {}; }
    friend AnimatableFloatArray operator+(const AnimatableFloatArray &a, const AnimatableFloatArray &b);
    friend AnimatableFloatArray operator-(const AnimatableFloatArray &a, const AnimatableFloatArray &b);
    AnimatableFloatArray &operator+=(const AnimatableFloatArray &other) { return *this = *this + other; }
    AnimatableFloatArray &operator-=(const AnimatableFloatArray &other) { return *this = *this - other; }
    AnimatableFloatArray scaled(double factor) const;
    double magnitudeSquared() const;
    friend bool operator==(const AnimatableFloatArray &a, const AnimatableFloatArray &b) { return a.values == b.values; }
};

class Waveform : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static constexpr int barCount = 10;
    static constexpr float padLevel = 0.3f;

    // min(1.5 * sqrt(n), 1) with n = (max(p, -40) + 40) / 40 below 0 dB, 1 at or above it or for NaN.
    static float normalizedLevel(float decibels);
    static QList<float> normalizedLevels(const QList<float> &power);
    static QList<float> displayBars(const QList<float> &power, int barCount = Waveform::barCount);
    // Where the accent colour begins, as a fraction of the width: 1 (all
    // secondary) without values, 0 (all accent) with barCount or more.
    static double accentStart(const QList<float> &power, int barCount = Waveform::barCount);

    Q_INVOKABLE static QVariantList displayBarsOf(const QVariantList &power, int barCount = Waveform::barCount);
    Q_INVOKABLE static double accentStartOf(const QVariantList &power, int barCount = Waveform::barCount);
};

class WaveformView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList bars READ barsList WRITE setBarsList NOTIFY barsChanged)
    Q_PROPERTY(qreal barHeight READ barHeight WRITE setBarHeight NOTIFY geometryChanged)
    Q_PROPERTY(qreal minHeight READ minHeight WRITE setMinHeight NOTIFY geometryChanged)
    Q_PROPERTY(QColor secondaryColor READ secondaryColor WRITE setSecondaryColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY colorsChanged)
    Q_PROPERTY(qreal accentStart READ accentStart WRITE setAccentStart NOTIFY colorsChanged)
    // Milliseconds from one list to the next; 0 jumps.
    Q_PROPERTY(int animationDuration READ animationDuration WRITE setAnimationDuration NOTIFY animationDurationChanged)

public:
    static constexpr qreal barWidth = 2;
    static constexpr qreal barSpacing = 2;

    explicit WaveformView(QQuickItem *parent = nullptr);

    QVariantList barsList() const;
    void setBarsList(const QVariantList &bars);
    void setBars(const QList<float> &bars);
    const QList<float> &shownBars() const { return m_shown.values; }
    qreal barHeight() const { return m_barHeight; }
    void setBarHeight(qreal height);
    qreal minHeight() const { return m_minHeight; }
    void setMinHeight(qreal height);
    QColor secondaryColor() const { return m_secondary; }
    void setSecondaryColor(const QColor &color);
    QColor accentColor() const { return m_accent; }
    void setAccentColor(const QColor &color);
    qreal accentStart() const { return m_accentStart; }
    void setAccentStart(qreal start);
    int animationDuration() const { return m_duration; }
    void setAnimationDuration(int duration);

    // The height of a bar at level, unclamped.
    qreal heightOf(float level) const { return m_minHeight + double(level) * (m_barHeight - m_minHeight); }
    static qreal rowWidth(qsizetype bars) { return bars > 0 ? bars * barWidth + (bars - 1) * barSpacing : 0; }
    // The levels shown at progress t (0..1) of the way from one list to the next.
    static AnimatableFloatArray interpolated(const AnimatableFloatArray &from, const AnimatableFloatArray &to, double t)
    {
        return from + (to - from).scaled(t);
    }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void barsChanged();
    void geometryChanged();
    void colorsChanged();
    void animationDurationChanged();

private:
    void show(const AnimatableFloatArray &levels);
    void updateImplicitSize();

    AnimatableFloatArray m_target;
    AnimatableFloatArray m_shown;
    AnimatableFloatArray m_from;
    QVariantAnimation m_animation;
    qreal m_barHeight = 20;
    qreal m_minHeight = 3;
    QColor m_secondary = Qt::gray;
    QColor m_accent = Qt::blue;
    qreal m_accentStart = 1;
    int m_duration = 0;
};

} // namespace velmora

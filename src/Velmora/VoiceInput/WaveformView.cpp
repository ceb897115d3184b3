/*
 * Turns decibel readings into levels and draws them as a row of bars that glides from one set to
 * the next. The Waveform functions scale the readings, fit them to the wanted number of bars and
 * tell where the measured ones begin. setBars() stores the new levels as m_target and starts from
 * the frame on screen; the animation then passes each mix of the two to show(), and paint() draws
 * what show() stored last.
 */
#include "Velmora/VoiceInput/WaveformView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// A missing element counts as 0, so rows of different lengths can be combined: {1, 2} minus {1}
// gives {0, 2}.
AnimatableFloatArray combine(const AnimatableFloatArray &a, const AnimatableFloatArray &b, float sign)
{
    AnimatableFloatArray result;
    const qsizetype size = std::max(a.values.size(), b.values.size());
    result.values.resize(size);
    for (qsizetype i = 0; i < size; ++i)
        result.values[i] = a.values.value(i, 0.0f) + sign * b.values.value(i, 0.0f);
    return result;
}

QList<float> floats(const QVariantList &list)
{
    QList<float> result;
    result.reserve(list.size());
    for (const QVariant &value : list)
        result.append(value.toFloat());
    return result;
}

// Float to double is exact, so a list read here and set again compares equal in setBars().
QVariantList variants(const QList<float> &list)
{
    QVariantList result;
    result.reserve(list.size());
    for (float value : list)
        result.append(double(value));
    return result;
}

} // namespace

AnimatableFloatArray operator+(const AnimatableFloatArray &a, const AnimatableFloatArray &b)
{
    return combine(a, b, 1.0f);
}

AnimatableFloatArray operator-(const AnimatableFloatArray &a, const AnimatableFloatArray &b)
{
    return combine(a, b, -1.0f);
}

AnimatableFloatArray AnimatableFloatArray::scaled(double factor) const
{
    const float f = float(factor);
    AnimatableFloatArray result{values};
    for (float &value : result.values)
        value *= f;
    return result;
}

double AnimatableFloatArray::magnitudeSquared() const
{
    float sum = 0;
    for (float value : values)
        sum += value * value;
    return double(sum);
}

// Maps -40 dB and below to 0. The square root lifts quiet sounds, and the factor 1.5 reaches the
// top early: -30 dB gives n = 0.25 and a level of 0.75, while -20 dB gives n = 0.5 and about 1.06,
// cut to 1.
float Waveform::normalizedLevel(float decibels)
{
    float n = 1.0f;
    // NaN and readings from 0 dB upwards skip this and keep n at 1, which gives the full level.
    if (!std::isnan(decibels) && decibels < 0.0f)
        n = (std::max(decibels, -40.0f) + 40.0f) / 40.0f;
    return std::min(1.5f * std::sqrt(n), 1.0f);
}

QList<float> Waveform::normalizedLevels(const QList<float> &power)
{
    QList<float> levels;
    levels.reserve(power.size());
    for (float value : power)
        levels.append(normalizedLevel(value));
    return levels;
}

// Keeps the end of the list: of 12 readings for 10 bars the first two are dropped, while 4
// readings get six bars of padLevel in front.
QList<float> Waveform::displayBars(const QList<float> &power, int barCount)
{
    const QList<float> levels = normalizedLevels(power);
    // Without readings the row has a fixed shape of ten bars, whatever barCount is.
    if (levels.isEmpty())
        return {0.5f, 0.1f, 0.4f, 0.3f, 0.2f, 0.5f, 0.7f, 0.8f, 0.9f, 0.6f};
    if (levels.size() < barCount) {
        QList<float> bars(barCount - levels.size(), padLevel);
        bars.append(levels);
        return bars;
    }
    return levels.mid(levels.size() - barCount);
}

// The share of the row that displayBars() pads: 4 readings for 10 bars give 1 - 0.4 = 0.6, and 10
// or more give 0. Without readings it is 1, so the fixed shape is drawn wholly in the secondary
// colour.
double Waveform::accentStart(const QList<float> &power, int barCount)
{
    if (power.isEmpty() || barCount <= 0)
        return 1.0;
    const double share = double(std::min<qsizetype>(power.size(), barCount)) / double(barCount);
    return share >= 1.0 ? 0.0 : 1.0 - share;
}

QVariantList Waveform::displayBarsOf(const QVariantList &power, int barCount)
{
    return variants(displayBars(floats(power), barCount));
}

double Waveform::accentStartOf(const QVariantList &power, int barCount)
{
    return accentStart(floats(power), barCount);
}

WaveformView::WaveformView(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        show(interpolated(m_from, m_target, value.toDouble()));
    });
    // Ends on the target itself and not on a mix that rounding may have left slightly off.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] { show(m_target); });
    updateImplicitSize();
}

QVariantList WaveformView::barsList() const
{
    return variants(m_target.values);
}

void WaveformView::setBarsList(const QVariantList &bars)
{
    setBars(floats(bars));
}

void WaveformView::setBars(const QList<float> &bars)
{
    // Compared with the target, not with m_shown, so the same bars set again during an animation
    // leave it running.
    if (bars == m_target.values)
        return;
    // Stopped before its end points change. stop() does not emit finished, so the row does not
    // jump to the old target first.
    m_animation.stop();
    m_from = m_shown;
    m_target.values = bars;
    Q_EMIT barsChanged();
    // The first bars appear at once, as there is nothing to move from; so do bars set with a
    // duration of 0.
    if (m_duration > 0 && !m_shown.values.isEmpty()) {
        m_animation.setDuration(m_duration);
        m_animation.start();
    } else {
        show(m_target);
    }
}

void WaveformView::show(const AnimatableFloatArray &levels)
{
    m_shown = levels;
    // A frame can have another number of bars than the last one, which changes the width.
    updateImplicitSize();
    update();
}

void WaveformView::updateImplicitSize()
{
    setImplicitWidth(rowWidth(m_shown.values.size()));
    setImplicitHeight(m_barHeight);
}

void WaveformView::setBarHeight(qreal height)
{
    if (qFuzzyCompare(m_barHeight, height))
        return;
    m_barHeight = height;
    updateImplicitSize();
    update();
    Q_EMIT geometryChanged();
}

void WaveformView::setMinHeight(qreal height)
{
    if (qFuzzyCompare(m_minHeight, height))
        return;
    m_minHeight = height;
    // The minimum is not part of the implicit size, so a repaint is enough.
    update();
    Q_EMIT geometryChanged();
}

void WaveformView::setSecondaryColor(const QColor &color)
{
    if (m_secondary == color)
        return;
    m_secondary = color;
    update();
    Q_EMIT colorsChanged();
}

void WaveformView::setAccentColor(const QColor &color)
{
    if (m_accent == color)
        return;
    m_accent = color;
    update();
    Q_EMIT colorsChanged();
}

void WaveformView::setAccentStart(qreal start)
{
    // qFuzzyCompare() is relative and of no use next to 0, a normal value here; adding 1 to both
    // sides moves the comparison away from it.
    if (qFuzzyCompare(m_accentStart + 1, start + 1))
        return;
    m_accentStart = start;
    update();
    Q_EMIT colorsChanged();
}

void WaveformView::setAnimationDuration(int duration)
{
    if (m_duration == duration)
        return;
    // Read at the next animated setBars(); an animation already running keeps its duration.
    m_duration = duration;
    Q_EMIT animationDurationChanged();
}

void WaveformView::paint(QPainter *painter)
{
    const QList<float> &bars = m_shown.values;
    if (bars.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const qreal total = rowWidth(bars.size());
    // Centres the row; in a narrower item the bars stick out equally on both sides.
    const qreal left = (width() - total) / 2;
    const qreal middle = height() / 2;
    if (m_accentStart <= 0.0) {
        painter->setBrush(m_accent);
    } else if (m_accentStart >= 1.0) {
        painter->setBrush(m_secondary);
    } else {
        // A hard change where the measured bars begin.
        QLinearGradient gradient(left, 0, left + total, 0);
        gradient.setColorAt(0, m_secondary);
        gradient.setColorAt(m_accentStart, m_secondary);
        // The next double after the start, because a stop at the same position would replace the
        // secondary one and blend the colours across the padded bars.
        gradient.setColorAt(std::nextafter(m_accentStart, 1.0), m_accent);
        gradient.setColorAt(1, m_accent);
        painter->setBrush(gradient);
    }
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const qreal h = heightOf(bars[i]);
        const QRectF bar(left + i * (barWidth + barSpacing), middle - h / 2, barWidth, h);
        painter->drawRoundedRect(bar, barWidth / 2, barWidth / 2);
    }
}

} // namespace velmora

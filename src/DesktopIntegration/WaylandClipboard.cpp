/*
 * Lends the clipboard to one text at a time and tells from reads of the offered data whether a
 * paste was taken. stage() saves what was there and offers data that counts its reads; paste()
 * taps the chord and waits for that count to rise; keep() or restore() ends the round and drops
 * the saved contents. The counter is shared by this object, the offered data and a waiting
 * paste(). paste() needs a stage() before it and gives false otherwise.
 */
#include "DesktopIntegration/WaylandClipboard.h"

#include "DesktopIntegration/RemoteDesktopKeyboard.h"
#include "DesktopIntegration/SyntheticKeyboard.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace velmora {

// How many times applications read the text we put on the clipboard.
struct WaylandClipboard::Reads {
    int count = 0;
};

namespace {

// The text of a paste: an application that reads it asks us for its data.
class WatchedText : public QMimeData {
public:
    explicit WatchedText(std::shared_ptr<WaylandClipboard::Reads> reads) : m_reads(std::move(reads)) {}

protected:
    // Runs once per requested format, so a single paste may raise the count by more than one.
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        ++m_reads->count;
        return QMimeData::retrieveData(format, type);
    }

private:
    std::shared_ptr<WaylandClipboard::Reads> m_reads;
};

constexpr auto kWaylandPullTimeout = 3000ms;

} // namespace

WaylandClipboard::WaylandClipboard() : m_reads(std::make_shared<Reads>()) {}

WaylandClipboard::~WaylandClipboard() = default;

bool WaylandClipboard::isAvailable()
{
    return QGuiApplication::platformName() == QLatin1String("wayland") && RemoteDesktopKeyboard::shared().isReady();
}

bool WaylandClipboard::canChangeNow()
{
    return QGuiApplication::focusWindow() != nullptr;
}

bool WaylandClipboard::stage(const QString &text)
{
    if (!canChangeNow())
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Only the first stage() of a round saves: on a second one the clipboard already holds our own
    // text, which would replace the user's contents.
    if (!m_saved) {
        QList<std::pair<QString, QByteArray>> saved;
        if (const QMimeData *data = clipboard->mimeData(QClipboard::Clipboard))
            for (const QString &format : data->formats())
                saved.append({format, data->data(format)});
        m_saved = saved;
    }
    // The clipboard takes ownership of the data, which holds its own share of the counter.
    auto *data = new WatchedText(m_reads);
    data->setText(text);
    // Qt reads the formats it offers once as it takes the data.
    clipboard->setMimeData(data, QClipboard::Clipboard);
    m_reads->count = 0;
    m_staged = true;
    return true;
}

QCoro::Task<bool> WaylandClipboard::paste(KeyChord chord)
{
    SyntheticKeyboard *keyboard = SyntheticKeyboard::shared();
    if (!m_staged || !keyboard)
        co_return false;
    const int before = m_reads->count;
    // A share of its own: the loop below touches no member after a suspension, so the counter
    // stays valid even if this object goes meanwhile.
    const std::shared_ptr<Reads> reads = m_reads;
    if (!keyboard->tap(chord))
        co_return false;
    QElapsedTimer clock;
    clock.start();
    // Sleeping lets the event loop run, which has to serve the read. With a count of 0 before the
    // tap, the first read makes it 1 and ends the wait.
    while (reads->count == before && clock.elapsed() < kWaylandPullTimeout.count())
        co_await QCoro::sleepFor(20ms);
    co_return reads->count > before;
}

bool WaylandClipboard::keep(const QString &text)
{
    if (!canChangeNow())
        return false;
    auto *data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    m_saved.reset();
    m_staged = false;
    return true;
}

bool WaylandClipboard::restore()
{
    if (!m_saved)
        return true;
    // The saved contents stay, so a later call can still put them back.
    if (!canChangeNow())
        return false;
    auto *data = new QMimeData;
    for (const auto &[format, bytes] : *m_saved)
        data->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    m_saved.reset();
    m_staged = false;
    return true;
}

} // namespace velmora

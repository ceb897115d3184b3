/*
 * Turns changes of name, window and visibility into at most one recorded view per stay in view.
 * Name changes, completion, item changes and the window's visibility signal all lead to update(),
 * which works out whether the item is in view and reports once a name is known. Leaving view
 * clears the reported mark, so the next appearance counts again. The recorder is shared by all
 * instances.
 */
#include "Velmora/Components/TrackScreen.h"

#include "Velmora/Analytics/AnalyticsService.h"

#include <QQuickWindow>

namespace velmora {

namespace {

TrackScreen::Recorder &recorder()
{
    static TrackScreen::Recorder instance;
    return instance;
}

} // namespace

TrackScreen::TrackScreen(QQuickItem *parent) : QQuickItem(parent) {}

void TrackScreen::setRecorder(Recorder recorder)
{
    // Qualified because the parameter hides the function of the same name.
    velmora::recorder() = std::move(recorder);
}

void TrackScreen::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
    // A screen in view is reported once, under the name it came with (a
    // name bound late is reported when it arrives).
    update();
}

// Does not report by itself: the class is read at the moment a view is reported.
void TrackScreen::setScreenClass(const QString &screenClass)
{
    if (m_screenClass == screenClass)
        return;
    m_screenClass = screenClass;
    Q_EMIT screenClassChanged();
}

void TrackScreen::componentComplete()
{
    QQuickItem::componentComplete();
    update();
}

void TrackScreen::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        // Without this, the window the item has left would go on triggering updates.
        disconnect(m_windowVisible);
        m_window = data.window;
        if (m_window)
            m_windowVisible = connect(m_window, &QWindow::visibleChanged, this, &TrackScreen::update);
        update();
    } else if (change == ItemVisibleHasChanged) {
        update();
    }
}

void TrackScreen::update()
{
    // Until completion the initial name and class may not both be set, and a report could go out
    // with half of them.
    if (!isComponentComplete())
        return;
    const bool inView = isVisible() && m_window && m_window->isVisible();
    if (inView != m_inView) {
        m_inView = inView;
        if (!inView)
            m_reportedInView = false;
        Q_EMIT inViewChanged();
    }
    if (!m_inView || m_reportedInView || m_name.isEmpty())
        return;
    // Set before the recorder runs, so an update it causes cannot report the same stay twice.
    m_reportedInView = true;
    const QString screenClass = m_screenClass.isEmpty() ? m_name : m_screenClass;
    if (recorder())
        recorder()(m_name, screenClass);
    else
        AnalyticsService::shared().trackScreen(m_name, screenClass);
}

} // namespace velmora

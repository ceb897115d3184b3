/*
 * Tracks the rectangle of a text view's last character and announces it only when it changes. The
 * setters and the view's geometry signals all lead to update(), which asks the view afresh and
 * compares the answer with the one kept.
 */
#include "Velmora/MessageRendering/TextEndPlace.h"

#include <algorithm>

namespace velmora {

void TextEndPlace::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (view) {
        // The text's lines move with the view's width and height, and with
        // its top padding (what stands above them: a long text's start).
        connect(view, &QQuickItem::widthChanged, this, &TextEndPlace::update);
        connect(view, &QQuickItem::heightChanged, this, &TextEndPlace::update);
        // SIGNAL() puts a code character before the signature, so signal + 1 is the bare form
        // indexOfSignal() takes; a view lacking the signal is left unconnected.
        for (const char *signal : {SIGNAL(contentHeightChanged()), SIGNAL(topPaddingChanged())}) {
            if (view->metaObject()->indexOfSignal(signal + 1) >= 0)
                connect(view, signal, this, SLOT(update()));
        }
    }
    Q_EMIT viewChanged();
    update();
}

void TextEndPlace::setRevision(int revision)
{
    if (revision == m_revision)
        return;
    m_revision = revision;
    Q_EMIT revisionChanged();
    update();
}

void TextEndPlace::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    update();
}

void TextEndPlace::update()
{
    QRectF place;
    if (m_active && m_view) {
        const int length = m_view->property("length").toInt();
        // Positions count from 0: a length of 12 asks for 11, and an empty text for 0 instead of
        // -1.
        QMetaObject::invokeMethod(m_view, "positionToRectangle", Q_RETURN_ARG(QRectF, place),
                                  Q_ARG(int, std::max(0, length - 1)));
    }
    if (place == m_place)
        return;
    m_place = place;
    Q_EMIT placeChanged();
}

} // namespace velmora

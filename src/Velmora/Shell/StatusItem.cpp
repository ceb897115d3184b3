/*
 * Shows one status area icon through QSystemTrayIcon and passes clicks on as activated(). The icon
 * is shown on construction but has no picture until setImage is called.
 */
#include "Velmora/Shell/StatusItem.h"

#include "Velmora/AppShell/IconCatalogue.h"
#include "Velmora/Theme/Theme.h"

#include <QSystemTrayIcon>

namespace velmora {

TrayStatusItem::TrayStatusItem() : m_icon(std::make_unique<QSystemTrayIcon>())
{
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Context-menu requests and middle clicks are ignored.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT activated();
    });
    m_icon->show();
}

// Defined here because the header only forward-declares QSystemTrayIcon, and unique_ptr needs the
// complete type to delete it.
TrayStatusItem::~TrayStatusItem() = default;

void TrayStatusItem::setImage(const QString &symbol, const QString &description)
{
    // Status areas are drawn in the desktop's colour scheme.
    const QColor tint = Theme::instance().systemDark() ? QColor(0xf0, 0xf0, 0xf3) : QColor(0x2a, 0x2a, 0x30);
    // The tint is fixed at this call, and a symbol the catalogue lacks leaves an empty icon.
    m_icon->setIcon(IconCatalogue::systemSymbolPreferFilled(symbol, tint).value_or(QIcon()));
    m_icon->setToolTip(description);
}

QRect TrayStatusItem::geometry() const
{
    return m_icon->geometry();
}

} // namespace velmora

#pragma once

// One icon of a menu-bar conversation in the desktop's status area, shown
// through QSystemTrayIcon (StatusNotifierItem on current desktops).

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace velmora {

class StatusItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The symbol (its filled variant when there is one) and the text that
    // describes it to the user and to assistive technologies.
    virtual void setImage(const QString &symbol, const QString &description) = 0;
    // Where the icon is on screen; empty when the desktop does not say.
    virtual QRect geometry() const = 0;

Q_SIGNALS:
    void activated();
};

using StatusItemFactory = std::function<std::unique_ptr<StatusItem>()>;

class TrayStatusItem final : public StatusItem {
    Q_OBJECT
public:
    TrayStatusItem();
    ~TrayStatusItem() override;
    void setImage(const QString &symbol, const QString &description) override;
    QRect geometry() const override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace velmora

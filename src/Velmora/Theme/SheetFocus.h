#pragma once

// The keyboard and the screen reader in a modal sheet or dialog (a Popup of
// Qt Quick Controls): declared inside the popup,
//
//     Popup {
//         id: sheet
//         modal: true
//         SheetFocus { popup: sheet; name: qsTr("Rename"); initialItem: titleField }
//     }
//
// - when the popup opens it takes the keyboard focus: initialItem, else the
//   control inside that already holds it (a default button with focus: true),
//   else its first text field, else its first control in the Tab order;
// - while it is open the focus stays inside it (Tab wraps inside the popup;
//   an item behind it that asks for the focus, a field on a timer, does not
//   get it), unless it moves into another popup (a menu opened from the sheet,
//   an alert over it);
// - when it closes the focus goes back to the item that had it before, if that
//   is still shown;
// - assistive technologies read the popup as a dialog named `name`, with
//   `description` as its text.
//
// Escape closes the popup through its own closePolicy (CloseOnEscape).
//
// A popup that floats beside what the user works on (a tip) says
// keepsKeyboard: false: it is only named.

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class SheetFocus : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject *popup READ popup WRITE setPopup NOTIFY popupChanged)
    Q_PROPERTY(QQuickItem *initialItem READ initialItem WRITE setInitialItem NOTIFY initialItemChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(bool keepsKeyboard MEMBER m_keepsKeyboard NOTIFY keepsKeyboardChanged)

public:
    explicit SheetFocus(QObject *parent = nullptr);
    ~SheetFocus() override;

    QObject *popup() const { return m_popup; }
    void setPopup(QObject *popup);
    QQuickItem *initialItem() const { return m_initialItem; }
    void setInitialItem(QQuickItem *item);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString description() const { return m_description; }
    void setDescription(const QString &description);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void popupChanged();
    void initialItemChanged();
    void nameChanged();
    void descriptionChanged();
    void keepsKeyboardChanged();

private Q_SLOTS:
    void aboutToShow();
    void opened();
    void aboutToHide();
    void closed();

private:
    QQuickItem *popupItem() const;
    QQuickItem *scopedFocus() const;
    QQuickWindow *window() const;
    void takeFocus();
    void focusMoved();
    void updateAccessible();

    QPointer<QObject> m_popup;
    QPointer<QQuickItem> m_initialItem;
    QPointer<QQuickItem> m_returnTo;
    QPointer<QQuickItem> m_lastInside;
    // The item inside that the popup declares the focus of (focus: true),
    // as it first opens.
    QPointer<QQuickItem> m_declared;
    bool m_openedBefore = false;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusWatch;
    QString m_name;
    QString m_description;
    bool m_open = false;
    bool m_keepsKeyboard = true;
    bool m_complete = false;
};

} // namespace velmora

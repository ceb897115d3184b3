#pragma once

// The application-wide router of modal sheets: any screen asks for one sheet
// (or none, to close it); the sheet container of every main window presents
// the one that is wanted now. Asking for another sheet replaces the one shown;
// asking again for the same sheet (same case, and for a team invitation the
// same domain and token) keeps it with its state. Main thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace velmora {

class GlobalSheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The case shown (None when no sheet), and the invitation's fields for Team.
    Q_PROPERTY(Kind current READ currentKind NOTIFY currentChanged)
    Q_PROPERTY(QString teamDomain READ teamDomain NOTIFY currentChanged)
    Q_PROPERTY(QString teamToken READ teamToken NOTIFY currentChanged)
    // Changes only when the sheet's identity changes: a container builds the
    // sheet afresh when it does.
    Q_PROPERTY(QString identity READ identity NOTIFY identityChanged)
    // The container (of one window) that shows the sheet; null while none
    // does. Cleared whenever the sheet's identity changes.
    Q_PROPERTY(QObject *presenter READ presenter WRITE setPresenter NOTIFY presenterChanged)

public:
    enum Kind { None, Welcome, Onboarding, Team, InsufficientQuota, Integrations, Mlx };
    Q_ENUM(Kind)

    struct Sheet {
        Kind kind = None;
        QString domain; // Team
        QString token;  // Team
        friend bool operator==(const Sheet &, const Sheet &) = default;
        static Sheet team(QString domain, QString token) { return {Team, std::move(domain), std::move(token)}; }
    };

    // No default: QML takes the shared router through create().
    explicit GlobalSheet(QObject *parent) : QObject(parent) {}

    static GlobalSheet &shared();
    static GlobalSheet *create(QQmlEngine *, QJSEngine *);

    const std::optional<Sheet> &current() const { return m_current; }
    // Sets the wanted sheet; none dismisses. Every write announces a change.
    void setCurrent(std::optional<Sheet> sheet);
    void present(Sheet sheet) { setCurrent(std::move(sheet)); }

    Kind currentKind() const { return m_current ? m_current->kind : None; }
    QString teamDomain() const { return m_current ? m_current->domain : QString(); }
    QString teamToken() const { return m_current ? m_current->token : QString(); }
    QString identity() const;
    QObject *presenter() const { return m_presenter; }
    void setPresenter(QObject *presenter);

    // From QML: a case without payload, or None to dismiss.
    Q_INVOKABLE void show(velmora::GlobalSheet::Kind kind);
    Q_INVOKABLE void showTeam(const QString &domain, const QString &token);
    Q_INVOKABLE void dismiss() { setCurrent(std::nullopt); }

Q_SIGNALS:
    void currentChanged();
    void identityChanged();
    void presenterChanged();

private:
    std::optional<Sheet> m_current;
    QPointer<QObject> m_presenter;
};

} // namespace velmora

#pragma once

// Modal alerts, behind an interface so that the questions a flow asks can be
// answered by a script in tests.

#include <QList>
#include <QString>

namespace velmora {

class AlertPresenter {
public:
    enum class Style { informational, warning, critical };
    struct Button {
        QString title;
        bool destructive = false;
        friend bool operator==(const Button &, const Button &) = default;
    };
    struct Alert {
        Style style = Style::informational;
        QString message;
        QString informativeText;
        QList<Button> buttons;
        friend bool operator==(const Alert &, const Alert &) = default;
    };

    virtual ~AlertPresenter() = default;
    // Shows the alert and waits for the user; the index of the button chosen.
    virtual int present(const Alert &alert) = 0;

    // Message boxes of the desktop.
    static AlertPresenter &desktop();
};

} // namespace velmora

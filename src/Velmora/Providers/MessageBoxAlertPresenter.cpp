/*
 * Shows an alert as a modal Qt message box and reports the answer as a position in the alert's
 * button list. present() builds a new box for each call and blocks in its event loop until the box
 * is done, so it belongs on the GUI thread. desktop() hands out one shared presenter, which keeps
 * no state between calls.
 */
#include "Velmora/Providers/AlertPresenter.h"

#include <QMessageBox>
#include <QPushButton>

namespace velmora {

namespace {

class MessageBoxAlertPresenter : public AlertPresenter {
public:
    int present(const Alert &alert) override
    {
        QMessageBox box;
        switch (alert.style) {
        case Style::informational:
            box.setIcon(QMessageBox::Information);
            break;
        case Style::warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Style::critical:
            box.setIcon(QMessageBox::Critical);
            break;
        }
        box.setText(alert.message);
        box.setInformativeText(alert.informativeText);
        QList<QAbstractButton *> buttons;
        for (const Button &button : alert.buttons) {
            const auto role = button.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole;
            buttons.append(box.addButton(button.title, role));
        }
        // The first button of the alert is the one the Enter key presses.
        if (!buttons.isEmpty())
            box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
        box.exec();
        // Qt may arrange buttons by role and platform, so the answer is looked up in the order
        // they were added, not by place on screen.
        const int chosen = int(buttons.indexOf(box.clickedButton()));
        // Closing the box without a button counts as its last button (Cancel).
        return chosen >= 0 ? chosen : int(buttons.size()) - 1;
    }
};

} // namespace

AlertPresenter &AlertPresenter::desktop()
{
    static MessageBoxAlertPresenter presenter;
    return presenter;
}

} // namespace velmora

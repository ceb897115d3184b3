/*
 * Opens and closes the suggestion window from keys and ties it to the focused text field. The
 * constructor picks one of two key routes: the passive listener, which feeds handleKey, or the
 * portal shortcut, joined where possible by Escape from the accessibility bus. Both end in show
 * and hide. show finds the field and its caret, builds an observer and a model on it and hands the
 * model to the host; hide keeps both objects. The host is a raw pointer and must outlive the
 * controller, whose destructor still calls it.
 */
#include "Velmora/AutoCompletion/SuggestionWindowController.h"

#include "DesktopIntegration/AccessibilityKeyListener.h"
#include "DesktopIntegration/AccessibleElementHelper.h"
#include "DesktopIntegration/TextFieldObserver.h"
#include "Foundation/Logger.h"
#include "Velmora/AutoCompletion/GlobalKeyEventListener.h"
#include "Velmora/AutoCompletion/SuggestionWindowModel.h"

#include <QCoreApplication>

namespace velmora {

namespace {

Logger &suggestionLogger()
{
    static Logger log(QStringLiteral("SuggestionWindow"));
    return log;
}

const KeyChord kOpen{'g', KeyModifier::Control | KeyModifier::Alt};

} // namespace

SuggestionWindowController::SuggestionWindowController(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    if (!m_env.makeObserver)
        m_env.makeObserver = [](const AccessibleElement &element) -> std::unique_ptr<TextFieldObserverProtocol> {
            return std::make_unique<TextFieldObserver>(element);
        };
    GlobalKeyListener &keys = GlobalKeyListener::shared();
    if (!m_env.usePortal && keys.isAvailable()) {
        // Keys pressed in other applications only, as a global monitor sees them.
        m_keys = keys.subscribe({kOpen.keysym, Keysym::Escape}, GlobalKeyListener::Scope::OtherApplications,
                                [this](const KeyEvent &event) { handleKey(event); });
        return;
    }
    // Without X11, Escape typed into the field comes from the accessibility bus.
    AccessibilityKeyListener &accessibility = AccessibilityKeyListener::shared();
    if (!m_env.usePortal && accessibility.listen({Keysym::Escape}))
        m_accessibilityKeys = connect(&accessibility, &AccessibilityKeyListener::keyEvent, this, [this](const KeyEvent &event) {
            if (event.keysym == Keysym::Escape && event.pressed && isVisible())
                hide();
        });
    // The same Ctrl+Alt+G as kOpen, since Command stands for Ctrl and Option for Alt here.
    KeyCombo combo;
    combo.key = QStringLiteral("g");
    combo.modifiers = KeyCombo::Command | KeyCombo::Option;
    // This route toggles, where handleKey only opens, because Escape may not be heard here.
    m_portalKeys = std::make_unique<GlobalKeyEventListener>(
        GlobalKeyEventListener::Source::portal, ShortcutKey::custom(combo),
        [this](const KeyEvent &event) {
            if (event.pressed)
                isVisible() ? hide() : show();
        },
        DesktopShortcuts::Action::suggestions);
}

SuggestionWindowController::~SuggestionWindowController()
{
    if (m_env.host)
        m_env.host->hide();
}

void SuggestionWindowController::handleKey(const KeyEvent &event)
{
    // Auto-repeat is dropped, so holding the keys down opens the window once.
    if (!event.pressed || event.isRepeat)
        return;
    // Visibility is not tested: pressed while the window shows, the keys move it to the field
    // focused now.
    if (kOpen.matchesHolding(event)) {
        show();
        return;
    }
    if (event.keysym == Keysym::Escape && isVisible())
        hide();
}

void SuggestionWindowController::show()
{
    // Both lookups come before anything is replaced, so a failed one leaves the window and the
    // field it follows as they were.
    const std::optional<AccessibleElement> element = AccessibleElementHelper::focusedElement();
    if (!element) {
        VLOG_INFO(suggestionLogger(), QStringLiteral("No focused element found"));
        return;
    }
    const std::optional<QRect> caret = AccessibleElementHelper::caretBounds(*element);
    if (!caret) {
        VLOG_INFO(suggestionLogger(), QStringLiteral("Cannot get cursor position"));
        return;
    }
    std::unique_ptr<TextFieldObserverProtocol> observer = m_env.makeObserver(*element);
    auto model = std::make_unique<SuggestionWindowModel>(observer.get(), m_env.loadRouter);
    if (m_env.host)
        m_env.host->show(*model, *caret);
    // The previous window content and its observer go only now, once the new ones show.
    m_model = std::move(model);
    // Replaced after the model, so the old observer outlives the model built on it. The
    // declaration order of the two members gives the same order at destruction.
    m_textObserver = std::move(observer);
    m_model->appear();
}

void SuggestionWindowController::hide()
{
    if (m_env.host)
        m_env.host->hide();
    // Hidden, the window follows nothing.
    if (auto *observer = qobject_cast<TextFieldObserver *>(m_textObserver.get()))
        observer->stopObserving();
}

QPoint SuggestionWindowController::position(const QRect &caret, const QSize &size, const QRect &screen)
{
    int x = caret.left();
    // QRect::bottom() is top + height - 1, hence the + 1: a caret 20 high at top 200 has bottom
    // 219 and gives y 225.
    int y = caret.bottom() + 1 + 5;
    // On a screen from 0 to 1920, a window 400 wide at x 1700 would end at 2100, so x becomes 1920
    // - 400 - 10 = 1510.
    if (x + size.width() > screen.right() + 1)
        x = screen.right() + 1 - size.width() - 10;
    // On a screen 1080 high, a caret 20 high at top 900 gives y 925; a window 300 high would end
    // at 1225, so y becomes 900 - 5 - 300 = 595.
    if (y + size.height() > screen.bottom() + 1)
        y = caret.top() - 5 - size.height();
    return {x, y};
}

} // namespace velmora

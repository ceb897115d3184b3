/*
 * Holds the fixed contents of the first-run sheets and the step from one onboarding page to the
 * next. Each onboarding feature is a static item built on first use; all() and advanced() copy
 * these into lists, and OnboardingContent turns them into variant maps that QML can read.
 * WelcomeFeatures has its own table and does not draw on those items. OnboardingScreenModel moves
 * only the page number and knows nothing of the contents.
 */
#include "Velmora/Onboarding/OnboardingContent.h"

#include <QCoreApplication>

namespace velmora {

namespace {

// The desktop's standard named colours.
const QColor purple(0xAF, 0x52, 0xDE);
const QColor pink(0xFF, 0x2D, 0x55);
const QColor blue(0x00, 0x7A, 0xFF);
const QColor cyan(0x32, 0xAD, 0xE6);
const QColor orange(0xFF, 0x95, 0x00);
const QColor red(0xFF, 0x3B, 0x30);
const QColor green(0x34, 0xC7, 0x59);
const QColor mint(0x00, 0xC7, 0xBE);
const QColor indigo(0x58, 0x56, 0xD6);

} // namespace

// Accepts 0 to 3: 3 gives advanced, while -1 and 4 give nullopt. The upper bound is the last
// enumerator, so a page added behind advanced has to replace it here, in next() and in
// showsBottomBar(), and raise pageCount().
std::optional<OnboardingPage> onboardingPageFromRawValue(int rawValue)
{
    if (rawValue < 0 || rawValue > int(OnboardingPage::advanced))
        return std::nullopt;
    return OnboardingPage(rawValue);
}

namespace OnboardingFeatures {

const OnboardingFeatureItem &keyboard()
{
    // Built on the first call, which fixes title and summary in the translation installed by then;
    // the other feature functions work alike.
    static const OnboardingFeatureItem item{
        QStringLiteral("keyboard"), QStringLiteral("keyboard.fill"),
        QCoreApplication::translate("OnboardingFeatures", "Inline Commands"),
        QCoreApplication::translate("OnboardingFeatures", "Use AI in any application"), {purple, pink}};
    return item;
}

const OnboardingFeatureItem &translation()
{
    static const OnboardingFeatureItem item{
        QStringLiteral("translation"), QStringLiteral("character.bubble.fill"),
        QCoreApplication::translate("OnboardingFeatures", "Smart Translation"),
        QCoreApplication::translate("OnboardingFeatures", "Translation across the desktop"), {blue, cyan}};
    return item;
}

const OnboardingFeatureItem &mcp()
{
    static const OnboardingFeatureItem item{
        QStringLiteral("mcp"), QStringLiteral("server.rack"),
        QCoreApplication::translate("OnboardingFeatures", "Model Context Protocol"),
        QCoreApplication::translate("OnboardingFeatures", "Let AI use external tools"), {orange, red}};
    return item;
}

const OnboardingFeatureItem &localModel()
{
    static const OnboardingFeatureItem item{
        QStringLiteral("localModel"), QStringLiteral("cpu.fill"),
        QCoreApplication::translate("OnboardingFeatures", "Local Models"),
        QCoreApplication::translate("OnboardingFeatures", "Runs offline, your data stays yours"), {green, mint}};
    return item;
}

const OnboardingFeatureItem &byok()
{
    // The title is a plain literal and stays the same in every language; only the summary is
    // looked up.
    static const OnboardingFeatureItem item{
        QStringLiteral("byok"), QStringLiteral("key.fill"),
        QStringLiteral("BYOK"),
        QCoreApplication::translate("OnboardingFeatures", "Bring your own API key, no usage limits"), {indigo, purple}};
    return item;
}

const QList<OnboardingFeatureItem> &all()
{
    // Calling the five functions builds whichever items do not exist yet, so it does not matter
    // which accessor is used first. The list keeps copies.
    static const QList<OnboardingFeatureItem> items{keyboard(), translation(), mcp(), localModel(), byok()};
    return items;
}

const QList<OnboardingFeatureItem> &advanced()
{
    // Copies of the same items as in all(), so an edit to one of them shows in both lists.
    static const QList<OnboardingFeatureItem> items{mcp(), localModel(), byok()};
    return items;
}

QString keyboardDescription()
{
    // Looked up anew on each call, unlike the feature items, which keep their first translation.
    return QCoreApplication::translate(
        "OnboardingFeatures",
        "Switch on autocompletion in Settings ▸ Keyboard, then type a command such as /chat and a prompt in any "
        "text field, in a mail, a note or a chat: Velmora writes the answer straight into the field, with no "
        "copying and pasting.");
}

QString translationDescription()
{
    return QCoreApplication::translate(
        "OnboardingFeatures",
        "Select text in any application and press Ctrl+Alt+K: Velmora's result window translates it with AI, in "
        "high quality, into any of more than 100 languages.");
}

} // namespace OnboardingFeatures

void OnboardingScreenModel::next()
{
    if (m_page == OnboardingPage::advanced)
        return;
    // Relies on the page values being consecutive: welcome 0 becomes keyboard 1, and so on up to
    // 3, where the check above stops. The one signal also announces showsBottomBar, which turns
    // false on reaching 3.
    m_page = OnboardingPage(int(m_page) + 1);
    Q_EMIT currentPageChanged();
}

QVariantMap OnboardingContent::toVariant(const OnboardingFeatureItem &item)
{
    // Each colour becomes a variant of its own, in gradient order, so that QML gets a list it can
    // index.
    QVariantList colors;
    for (const QColor &color : item.colors)
        colors.append(color);
    return {{QStringLiteral("id"), item.id},         {QStringLiteral("symbol"), item.symbol},
            {QStringLiteral("title"), item.title},   {QStringLiteral("summary"), item.summary},
            {QStringLiteral("colors"), colors}};
}

QVariantList OnboardingContent::allFeatures()
{
    QVariantList list;
    for (const OnboardingFeatureItem &item : OnboardingFeatures::all())
        list.append(toVariant(item));
    return list;
}

QVariantList OnboardingContent::advancedFeatures()
{
    QVariantList list;
    for (const OnboardingFeatureItem &item : OnboardingFeatures::advanced())
        list.append(toVariant(item));
    return list;
}

QVariantList WelcomeFeatures::items()
{
    struct Item {
        const char *image;
        const char *title;
        const char *summary;
    };
    // The fourth row stands for what Velmora offers scripts here: the
    // velmora chat command and its bus method.
    static constexpr Item kItems[] = {
        {"welcomeIcons/chattext", QT_TRANSLATE_NOOP("WelcomeFeatures", "Text Chat"),
         QT_TRANSLATE_NOOP("WelcomeFeatures", "Chat & Edit & Translate")},
        {"welcomeIcons/voicechat", QT_TRANSLATE_NOOP("WelcomeFeatures", "Voice Chat"),
         QT_TRANSLATE_NOOP("WelcomeFeatures", "Chat like a human")},
        {"welcomeIcons/keyboard", QT_TRANSLATE_NOOP("WelcomeFeatures", "Keyboard Input"),
         QT_TRANSLATE_NOOP("WelcomeFeatures", "Use AI in all Apps")},
        {"welcomeIcons/siri", QT_TRANSLATE_NOOP("WelcomeFeatures", "Command Line"),
         QT_TRANSLATE_NOOP("WelcomeFeatures", "Ask AI from the terminal")},
    };
    QVariantList list;
    // QT_TRANSLATE_NOOP only marks the literals for extraction; the lookup happens here, per call,
    // and has to name the same context, WelcomeFeatures, to find them.
    for (const Item &item : kItems)
        list.append(QVariantMap{
            {QStringLiteral("image"), QString::fromLatin1(item.image)},
            {QStringLiteral("title"), QCoreApplication::translate("WelcomeFeatures", item.title)},
            {QStringLiteral("summary"), QCoreApplication::translate("WelcomeFeatures", item.summary)}});
    return list;
}

} // namespace velmora

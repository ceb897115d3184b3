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

std::optional<OnboardingPage> onboardingPageFromRawValue(int rawValue)
{
    if (rawValue < 0 || rawValue > int(OnboardingPage::advanced))
        return std::nullopt;
    return OnboardingPage(rawValue);
}

namespace OnboardingFeatures {

const OnboardingFeatureItem &keyboard()
{
    static const OnboardingFeatureItem item{QStringLiteral("keyboard"), QStringLiteral("keyboard.fill"),
                                            QStringLiteral("键盘扩展"), QStringLiteral("在任意 App 中使用 AI"),
                                            {purple, pink}};
    return item;
}

const OnboardingFeatureItem &translation()
{
    static const OnboardingFeatureItem item{QStringLiteral("translation"), QStringLiteral("character.bubble.fill"),
                                            QStringLiteral("智能翻译"), QStringLiteral("系统级翻译集成"),
                                            {blue, cyan}};
    return item;
}

const OnboardingFeatureItem &mcp()
{
    static const OnboardingFeatureItem item{QStringLiteral("mcp"), QStringLiteral("server.rack"),
                                            QStringLiteral("MCP 协议"), QStringLiteral("让 AI 调用外部工具"),
                                            {orange, red}};
    return item;
}

const OnboardingFeatureItem &localModel()
{
    static const OnboardingFeatureItem item{QStringLiteral("localModel"), QStringLiteral("cpu.fill"),
                                            QStringLiteral("本地模型"), QStringLiteral("离线运行，隐私无忧"),
                                            {green, mint}};
    return item;
}

const OnboardingFeatureItem &byok()
{
    static const OnboardingFeatureItem item{QStringLiteral("byok"), QStringLiteral("key.fill"), QStringLiteral("BYOK"),
                                            QStringLiteral("自带 API Key，无限使用"), {indigo, purple}};
    return item;
}

const QList<OnboardingFeatureItem> &all()
{
    static const QList<OnboardingFeatureItem> items{keyboard(), translation(), mcp(), localModel(), byok()};
    return items;
}

const QList<OnboardingFeatureItem> &advanced()
{
    static const QList<OnboardingFeatureItem> items{mcp(), localModel(), byok()};
    return items;
}

QString keyboardDescription()
{
    return QStringLiteral("安装 Velmora 键盘后，你可以在备忘录、微信、邮件等任何 App 中直接调用 AI 助手。"
                          "输入指令后，AI 会自动将结果填充到输入框中，无需复制粘贴。");
}

QString translationDescription()
{
    return QStringLiteral("Velmora 可以作为系统默认翻译引擎，在 Safari、备忘录等 App 中选中文字后，"
                          "直接使用「翻译」功能即可调用 AI 进行高质量翻译，支持 100+ 语言。");
}

} // namespace OnboardingFeatures

void OnboardingScreenModel::next()
{
    if (m_page == OnboardingPage::advanced)
        return;
    m_page = OnboardingPage(int(m_page) + 1);
    Q_EMIT currentPageChanged();
}

QVariantMap OnboardingContent::toVariant(const OnboardingFeatureItem &item)
{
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
    for (const Item &item : kItems)
        list.append(QVariantMap{
            {QStringLiteral("image"), QString::fromLatin1(item.image)},
            {QStringLiteral("title"), QCoreApplication::translate("WelcomeFeatures", item.title)},
            {QStringLiteral("summary"), QCoreApplication::translate("WelcomeFeatures", item.summary)}});
    return list;
}

} // namespace velmora

#pragma once

// What the first-run sheets show: the four features of the welcome sheet and
// the pages and features of the onboarding sheet. The onboarding features
// are Chinese texts shown as they stand in every language; the welcome
// features and the buttons follow the interface language.

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmora {

// The onboarding sheet's pages, in the order of the page dots.
enum class OnboardingPage { welcome = 0, keyboard = 1, translation = 2, advanced = 3 };

// The page of a raw value; none outside 0...3.
std::optional<OnboardingPage> onboardingPageFromRawValue(int rawValue);

struct OnboardingFeatureItem {
    QString id;
    QString symbol;
    QString title;
    QString summary;
    QList<QColor> colors; // the gradient's stops, the first at the top-leading corner
};

namespace OnboardingFeatures {
const OnboardingFeatureItem &keyboard();
const OnboardingFeatureItem &translation();
const OnboardingFeatureItem &mcp();
const OnboardingFeatureItem &localModel();
const OnboardingFeatureItem &byok();
// keyboard, translation, mcp, localModel, byok: the welcome page's rows.
const QList<OnboardingFeatureItem> &all();
// mcp, localModel, byok: the last page's rows.
const QList<OnboardingFeatureItem> &advanced();
QString keyboardDescription();
QString translationDescription();
} // namespace OnboardingFeatures

// A feature icon of a side length: its corner radius and symbol size.
inline double featureIconCornerRadius(double size) { return size * 0.22; }
inline double featureIconSymbolSize(double size) { return size * 0.45; }

// The onboarding sheet's state: the page shown, moved on by Next only (there
// is no way back). Every presentation makes a new one, so it starts on the
// welcome page.
class OnboardingScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    // The bar with the page dots and Next: on every page but the last.
    Q_PROPERTY(bool showsBottomBar READ showsBottomBar NOTIFY currentPageChanged)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)

public:
    using QObject::QObject;

    int currentPage() const { return int(m_page); }
    OnboardingPage page() const { return m_page; }
    bool showsBottomBar() const { return m_page != OnboardingPage::advanced; }
    static int pageCount() { return 4; }
    // The next page; nothing on the last one.
    Q_INVOKABLE void next();

Q_SIGNALS:
    void currentPageChanged();

private:
    OnboardingPage m_page = OnboardingPage::welcome;
};

// The onboarding pages' fixed data for QML: features as
// {id, symbol, title, summary, colors: [color, color]}.
class OnboardingContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList allFeatures READ allFeatures CONSTANT)
    Q_PROPERTY(QVariantList advancedFeatures READ advancedFeatures CONSTANT)
    Q_PROPERTY(QVariantMap keyboardFeature READ keyboardFeature CONSTANT)
    Q_PROPERTY(QVariantMap translationFeature READ translationFeature CONSTANT)
    Q_PROPERTY(QString keyboardDescription READ keyboardDescription CONSTANT)
    Q_PROPERTY(QString translationDescription READ translationDescription CONSTANT)

public:
    using QObject::QObject;

    static QVariantMap toVariant(const OnboardingFeatureItem &item);
    static QVariantList allFeatures();
    static QVariantList advancedFeatures();
    static QVariantMap keyboardFeature() { return toVariant(OnboardingFeatures::keyboard()); }
    static QVariantMap translationFeature() { return toVariant(OnboardingFeatures::translation()); }
    static QString keyboardDescription() { return OnboardingFeatures::keyboardDescription(); }
    static QString translationDescription() { return OnboardingFeatures::translationDescription(); }

    Q_INVOKABLE static double cornerRadius(double size) { return featureIconCornerRadius(size); }
    Q_INVOKABLE static double symbolSize(double size) { return featureIconSymbolSize(size); }
};

// The welcome sheet's four feature rows: {image, title, summary}, the image
// an asset of this module.
class WelcomeFeatures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList items READ items CONSTANT)
public:
    using QObject::QObject;
    static QVariantList items();
};

} // namespace velmora

#pragma once

// The application's look in one place: every named colour in its light and
// dark value, the fonts by pixel size, and whether the dark appearance is on.
// One instance per process, shared by every QML engine (`Theme` in QML, from
// `import Velmora.Theme`). The appearance follows the desktop unless the user
// (or a test) picks light or dark.

#include "Velmora/Theme/ThemeColors.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace velmora {

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(Appearance appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY changed)
    Q_PROPERTY(QColor askMessage READ askMessage NOTIFY changed)
    Q_PROPERTY(QColor bubbleBackground READ bubbleBackground NOTIFY changed)
    Q_PROPERTY(QColor buttonPressed READ buttonPressed NOTIFY changed)
    Q_PROPERTY(QColor chatLinearBackgroundColor1 READ chatLinearBackgroundColor1 NOTIFY changed)
    Q_PROPERTY(QColor chatLinearBackgroundColor2 READ chatLinearBackgroundColor2 NOTIFY changed)
    Q_PROPERTY(QColor chatsBackground READ chatsBackground NOTIFY changed)
    Q_PROPERTY(QColor controlBorderColor READ controlBorderColor NOTIFY changed)
    Q_PROPERTY(QColor fillQuaternary READ fillQuaternary NOTIFY changed)
    Q_PROPERTY(QColor fillTertiary READ fillTertiary NOTIFY changed)
    Q_PROPERTY(QColor hoverLinearColor1 READ hoverLinearColor1 NOTIFY changed)
    Q_PROPERTY(QColor hoverLinearColor2 READ hoverLinearColor2 NOTIFY changed)
    Q_PROPERTY(QColor modelNameLinearColor1 READ modelNameLinearColor1 NOTIFY changed)
    Q_PROPERTY(QColor modelNameLinearColor2 READ modelNameLinearColor2 NOTIFY changed)
    Q_PROPERTY(QColor primaryBackground READ primaryBackground NOTIFY changed)
    Q_PROPERTY(QColor primaryForegroundColor READ primaryForegroundColor NOTIFY changed)
    Q_PROPERTY(QColor purpleLinearColor1 READ purpleLinearColor1 NOTIFY changed)
    Q_PROPERTY(QColor purpleLinearColor2 READ purpleLinearColor2 NOTIFY changed)
    Q_PROPERTY(QColor revertPrimaryColor READ revertPrimaryColor NOTIFY changed)
    Q_PROPERTY(QColor secondaryBackground READ secondaryBackground NOTIFY changed)
    Q_PROPERTY(QColor tertiaryBGColor READ tertiaryBGColor NOTIFY changed)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY changed)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY changed)
    Q_PROPERTY(QColor textTertiary READ textTertiary NOTIFY changed)
    Q_PROPERTY(QColor textQuaternary READ textQuaternary NOTIFY changed)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY changed)
    Q_PROPERTY(QColor controlBackground READ controlBackground NOTIFY changed)
    Q_PROPERTY(QColor textBackground READ textBackground NOTIFY changed)
    Q_PROPERTY(QColor separator READ separator NOTIFY changed)
    Q_PROPERTY(QColor placeholderText READ placeholderText NOTIFY changed)
    Q_PROPERTY(QColor selection READ selection NOTIFY changed)
    Q_PROPERTY(QColor link READ link NOTIFY changed)
    Q_PROPERTY(QColor destructive READ destructive NOTIFY changed)
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor warning READ warning NOTIFY changed)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)

    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY fontsChanged)
    Q_PROPERTY(QString monoFontFamily READ monoFontFamily NOTIFY fontsChanged)
    Q_PROPERTY(QFont largeTitle READ largeTitle NOTIFY fontsChanged)
    Q_PROPERTY(QFont title READ title NOTIFY fontsChanged)
    Q_PROPERTY(QFont title2 READ title2 NOTIFY fontsChanged)
    Q_PROPERTY(QFont title3 READ title3 NOTIFY fontsChanged)
    Q_PROPERTY(QFont headline READ headline NOTIFY fontsChanged)
    Q_PROPERTY(QFont body READ body NOTIFY fontsChanged)
    Q_PROPERTY(QFont callout READ callout NOTIFY fontsChanged)
    Q_PROPERTY(QFont subheadline READ subheadline NOTIFY fontsChanged)
    Q_PROPERTY(QFont footnote READ footnote NOTIFY fontsChanged)
    Q_PROPERTY(QFont caption READ caption NOTIFY fontsChanged)
    Q_PROPERTY(QFont caption2 READ caption2 NOTIFY fontsChanged)
    Q_PROPERTY(QFont monoBody READ monoBody NOTIFY fontsChanged)

public:
    enum class Appearance { System, Light, Dark };
    Q_ENUM(Appearance)

    // The process-wide instance.
    static Theme &instance();
    // The QML singleton: the process-wide instance, owned by C++.
    static Theme *create(QQmlEngine *, QJSEngine *);

    Appearance appearance() const { return m_appearance; }
    void setAppearance(Appearance appearance);
    bool dark() const;
    // What the desktop prefers; set by the colour-scheme watcher.
    bool systemDark() const { return m_systemDark; }
    void setSystemDark(bool dark);

#define VELMORA_THEME_GETTER(name, light, darkValue) QColor name() const;
    VELMORA_THEME_COLORS(VELMORA_THEME_GETTER)
#undef VELMORA_THEME_GETTER

    // A named colour in the current appearance; invalid for an unknown name.
    // In a QML binding, call color(name, Theme.dark) so that the binding
    // follows the appearance.
    Q_INVOKABLE QColor color(const QString &name) const;
    // A named colour in the given appearance.
    Q_INVOKABLE QColor color(const QString &name, bool dark) const { return valueOf(name, dark); }
    static QColor valueOf(const QString &name, bool dark);
    // Every colour name, in table order.
    Q_INVOKABLE QStringList colorNames() const { return names(); }
    static QStringList names();

    // Whether the icon catalogue can draw the symbol.
    Q_INVOKABLE static bool hasSymbol(const QString &name);

    QString fontFamily() const { return m_fontFamily; }
    QString monoFontFamily() const { return m_monoFontFamily; }
    // The UI font at a pixel size (device-independent pixels) and weight.
    Q_INVOKABLE QFont font(qreal pixelSize, int weight = QFont::Normal) const;
    Q_INVOKABLE QFont monoFont(qreal pixelSize, int weight = QFont::Normal) const;

    // Width and weight variants of a font.
    Q_INVOKABLE static QFont boldExpanded(QFont font);
    Q_INVOKABLE static QFont boldCondensed(QFont font);
    Q_INVOKABLE static QFont condensed(QFont font);

    QFont largeTitle() const { return font(26); }
    QFont title() const { return font(22); }
    QFont title2() const { return font(17); }
    QFont title3() const { return font(15); }
    QFont headline() const { return font(13, QFont::DemiBold); }
    QFont body() const { return font(13); }
    QFont callout() const { return font(12); }
    QFont subheadline() const { return font(11); }
    QFont footnote() const { return font(11); }
    QFont caption() const { return font(11); }
    QFont caption2() const { return font(10); }
    QFont monoBody() const { return monoFont(12); }

Q_SIGNALS:
    void changed();
    void appearanceChanged();
    void fontsChanged();

private:
    Theme();

    Appearance m_appearance = Appearance::System;
    bool m_systemDark = false;
    QString m_fontFamily;
    QString m_monoFontFamily;
};

} // namespace velmora

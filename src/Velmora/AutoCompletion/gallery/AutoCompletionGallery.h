#pragma once

// The autocompletion windows' gallery data: result windows, suggestion lists
// and settings pages in fixed states, over settings suites of their own
// (never the user's), asking no model.

#include "Velmora/AutoCompletion/AutoCompleteSettingScreenModel.h"
#include "Velmora/AutoCompletion/AutoCompletionFloatWindow.h"
#include "Velmora/AutoCompletion/SuggestionWindowModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora::gallery {

class AutoCompletionGallery : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AutoCompletionGallery(QObject *parent = nullptr);
    ~AutoCompletionGallery() override;

    // "idle", "preview", "generating", "unknownApp", "error".
    Q_INVOKABLE velmora::AutoCompletionFloatWindow *floatWindow(const QString &scene);
    // "answers": rows connecting, thinking, streaming, finished and failed; "empty".
    Q_INVOKABLE velmora::SuggestionWindowModel *suggestions(const QString &scene);
    // "off", "on", "enter".
    Q_INVOKABLE velmora::AutoCompleteSettingScreenModel *settings(const QString &scene);

private:
    struct Scenes;
    std::unique_ptr<Scenes> m_scenes;
};

} // namespace velmora::gallery

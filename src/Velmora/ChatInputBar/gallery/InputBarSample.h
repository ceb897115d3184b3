#pragma once

// Sample data of the input bar's gallery page: a bar model over a tool
// registry with built-in and MCP providers (one unreadable), a model that
// reasons and searches, a recorder that records until stopped and a
// transcription that never ends, and a few pictures to attach.

#include "Velmora/ChatInputBar/BottomBarModel.h"
#include "Velmora/ChatInputBar/SceneStorage.h"
#include "Velmora/ChatInputBar/ToolSelectionViewModel.h"
#include "Velmora/Tools/ToolService.h"

#include <QObject>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora::gallery {

class SampleRecorder;
class SampleTranscription;

class InputBarSample : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::BottomBarModel *model READ model CONSTANT)
    // "idle", "typing", "generating", "recording", "transcribing".
    Q_PROPERTY(QString phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY phaseChanged)
    Q_PROPERTY(int images READ images WRITE setImages NOTIFY phaseChanged)
    Q_PROPERTY(bool choices READ choices WRITE setChoices NOTIFY phaseChanged)

public:
    explicit InputBarSample(QObject *parent = nullptr);
    ~InputBarSample() override;

    BottomBarModel *model() const { return m_model.get(); }
    QString phase() const { return m_phase; }
    void setPhase(const QString &phase);
    QString text() const { return m_text; }
    void setText(const QString &text);
    int images() const { return m_images; }
    void setImages(int count);
    bool choices() const { return m_choices; }
    void setChoices(bool on);
    // The form of the tool choice over the same registry, one provider on
    // and one unreadable server (owned by the caller).
    Q_INVOKABLE velmora::ToolSelectionViewModel *toolSelection();

Q_SIGNALS:
    void phaseChanged();

private:
    void apply();

    QString m_phase = QStringLiteral("idle");
    QString m_text;
    int m_images = 0;
    bool m_choices = false;
    QTemporaryDir m_pictures;
    SceneStorage m_scene;
    ToolService::ToolListCache *m_cache;
    std::unique_ptr<ToolService> m_tools;
    std::unique_ptr<SampleRecorder> m_recorder;
    std::unique_ptr<SampleTranscription> m_transcription;
    std::unique_ptr<BottomBarModel> m_model;
    QSet<QUuid> m_formSelection;
};

} // namespace velmora::gallery

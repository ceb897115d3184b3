#pragma once

// The whisper models the on-device recognizer can use: a small registry of
// sizes, each one ggml file the user downloads once from the model hub, kept
// in the application's data folder. The first installed one of the registry's
// order (smallest that recognizes well first) is the one in use unless the
// speech settings chose another.

#include <QList>
#include <QString>

namespace velmora {

struct WhisperModelInfo {
    QString name;        // "base"
    QString displayName; // "Base"
    QString repository;  // hub repository holding the file
    QString file;        // "ggml-base.bin"
    qint64 approximateBytes = 0;
    QString note;        // what it is good for
};

const QList<WhisperModelInfo> &whisperModelRegistry();
// <data>/whisper-models, created when missing.
QString whisperModelsFolder();
// Where a model lies once downloaded into folder (as the hub downloader
// places a repository's files).
QString whisperModelPath(const WhisperModelInfo &info, const QString &folder = whisperModelsFolder());
// The path of the model in use, "" when none is installed. chosen: the name
// the settings keep ("" for the default order).
QString installedWhisperModelPath(const QString &chosen = {});

} // namespace velmora

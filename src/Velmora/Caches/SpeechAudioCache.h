#pragma once

// The audio the cloud speech service sent for a text and voice, kept for the
// run of the application under a digest key (md5Hex). Memory only; an entry
// stored again replaces the earlier bytes. Main thread.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace velmora {

class SpeechAudioCache {
public:
    std::optional<QByteArray> audio(const QString &key) const;
    void store(const QString &key, QByteArray audio);
    qsizetype count() const { return m_entries.size(); }

private:
    QHash<QString, QByteArray> m_entries;
};

// The process's one cache, made on first use.
SpeechAudioCache &speechAudioCache();

} // namespace velmora

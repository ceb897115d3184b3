#pragma once

// The assistant replies still being produced, by message id (upper-case
// canonical UUID text), process-wide. A message view asks contains() to show
// its reply as loading. Main thread only.

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

namespace velmora {

class LoadingStatus : public QObject {
    Q_OBJECT
public:
    static LoadingStatus &shared();

    const QSet<QString> &cached() const { return m_cached; }
    void insert(const QUuid &messageId);
    void remove(const QUuid &messageId);
    bool contains(const QUuid &messageId) const;

    // The text form used as the key: "A1B2...", upper-case with hyphens.
    static QString key(const QUuid &messageId);

Q_SIGNALS:
    void cachedChanged();

private:
    LoadingStatus() = default;
    QSet<QString> m_cached;
};

} // namespace velmora

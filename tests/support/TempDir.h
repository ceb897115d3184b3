#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// A fresh folder removed at the end of the test.
class TempDir {
public:
    TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX")) {}
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace velmora::test

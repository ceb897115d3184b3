#pragma once

// The image files of a stored generation without their bytes, and the bytes
// of one file read away from the main thread: a history of generations lists
// a row's files when the row is built and gets each picture later, so that
// scrolling never waits for megabytes coming out of the store.
//
// A file store is read over a read-only connection of a thread of its own
// (SQLite in WAL mode lets it read while the main connection writes); a
// private in-memory store cannot be opened twice and is read on the calling
// thread instead, the answer still arriving later. Main thread.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace velmora {

class StoredImage;
class Database;

class StoredFileReader : public QObject {
    Q_OBJECT
public:
    struct Entry {
        qint64 storeId = 0;
        std::optional<QUuid> id;
        int index = 0;
    };

    explicit StoredFileReader(Database &database, QObject *parent = nullptr);
    ~StoredFileReader() override;

    // The saved files of a saved generation, by index (then as stored).
    // Throws StoreError.
    std::vector<Entry> filesOf(const StoredImage &image);

    // Reads the bytes of the file storeId and hands them to done on the main
    // thread, unless receiver is gone by then; empty bytes when the file is
    // gone or could not be read.
    void readData(qint64 storeId, QObject *receiver, std::function<void(QByteArray)> done);

private:
    struct Worker;
    Database &m_database;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;
};

} // namespace velmora

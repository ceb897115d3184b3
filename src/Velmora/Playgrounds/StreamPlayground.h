#pragma once

// A reader of numbers produced ten times faster than it reads them: the
// producer sends 0 to 999, one every 10 ms, and the reader takes one every
// 100 ms from a buffer that keeps only the newest, so it counts about one
// value in ten while the values jump ahead. Two producers, each shared by the
// whole process and started when first read:
//
// - SharedStream: one stream read by every reader in turn. A reader that is
//   stopped ends the stream for good (it writes "terminated"), and a reader
//   that comes later finds it ended.
// - PassThrough: a subject that passes each value to whoever listens now;
//   every reader listens with a stream of its own. After 999 the subject ends
//   every stream, so no reader waits for ever.
//
// The page starts a reader with attach() whenever it shows a branch of its
// content and stops it with detach() when the branch goes; a SharedStream
// reader writes "attach new task" as it starts.

#include "Velmora/Sheets/ErrorAlert.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <map>
#include <stop_token>

namespace velmora::playgrounds {

class StreamPlayground : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Producer producer READ producer WRITE setProducer NOTIFY producerChanged)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int value READ value NOTIFY changed)
    // The reader has come to the end of its stream.
    Q_PROPERTY(bool ended READ ended NOTIFY changed)
    Q_PROPERTY(velmora::ErrorAlert *errorAlert READ errorAlert CONSTANT)

public:
    enum Producer { SharedStream, PassThrough };
    Q_ENUM(Producer)

    explicit StreamPlayground(QObject *parent = nullptr);
    ~StreamPlayground() override;

    Producer producer() const { return m_producer; }
    void setProducer(Producer producer);
    int count() const { return m_count; }
    int value() const { return m_value; }
    bool ended() const { return m_ended; }
    ErrorAlert *errorAlert() { return &m_errorAlert; }

    // Starts a reader; the number names it for detach().
    Q_INVOKABLE int attach();
    Q_INVOKABLE void detach(int reader);

Q_SIGNALS:
    void producerChanged();
    void changed();

private:
    QCoro::Task<> readShared(std::stop_token stop);
    QCoro::Task<> readPassThrough(std::stop_token stop);
    void take(int value);

    Producer m_producer = SharedStream;
    int m_count = 0;
    int m_value = 0;
    bool m_ended = false;
    ErrorAlert m_errorAlert;
    int m_nextReader = 1;
    std::map<int, std::stop_source> m_readers;
};

} // namespace velmora::playgrounds

#pragma once

// How long a read of another application waits for its answer. A busy
// application (a browser loading a page on a loaded machine) answers later
// than a call's limit, and a late answer taken as none makes its field look
// unreadable: dictated text would be pasted unchecked, a field not picked, the
// accessibility bus taken as off. So a read that left a call unanswered is
// asked once more, its calls waiting up to patientTimeoutMs. An application
// whose longer wait goes unanswered too is taken as hung and not waited for
// longer again until it answers a call: a hung application holds a pick or a
// write up by one such wait, never by one per read.
//
// One rule for every caller: the accessibility bus keeps one for its calls,
// and a test's stand-in for a field keeps one for its reads.
//
//     LateAnswers late;
//     reply = connection.call(message, QDBus::Block, late.limitFor(service, 500));
//     late.noteReply(service, answered);
//     ...
//     const std::optional<int> count = late.patiently(service, [&] { return field.characterCount(); });

#include <QDeadlineTimer>
#include <QString>

#include <algorithm>

namespace velmora {

class LateAnswers {
public:
    static constexpr int patientTimeoutMs = 2000;

    // How long a call to service waits for its reply: its own limit, longer
    // while a read of service is asked patiently.
    int limitFor(const QString &service, int timeoutMs) const
    {
        if (m_patientService.isEmpty() || service != m_patientService)
            return timeoutMs;
        return int(std::max<qint64>(timeoutMs, m_patientUntil.remainingTime()));
    }
    // A call to service got no reply within its limit (answered false), or
    // got one (an error reply too: the application answers).
    void noteReply(const QString &service, bool answered)
    {
        if (!answered)
            ++m_unanswered;
        else if (service == m_hungService)
            m_hungService.clear();
    }

    // Runs read (calls to service); where it left a call unanswered, runs it
    // once more patiently, whatever it gave (a walk through objects one of
    // which answered late finds something else, or nothing). A read
    // patiently asked inside another counts as answered where its longer
    // wait got the answers: the outer one is not asked again for it.
    template <typename Read>
    auto patiently(const QString &service, Read read) -> decltype(read())
    {
        const quint64 before = m_unanswered;
        auto result = read();
        if (m_unanswered == before || service == m_hungService)
            return result;
        const QString previousService = m_patientService;
        const QDeadlineTimer previousDeadline = m_patientUntil;
        const quint64 beforePatient = m_unanswered;
        m_patientService = service;
        m_patientUntil = QDeadlineTimer(patientTimeoutMs);
        result = read();
        m_patientService = previousService;
        m_patientUntil = previousDeadline;
        if (m_unanswered != beforePatient)
            m_hungService = service;
        else
            m_unanswered = before;
        return result;
    }

private:
    // Calls unanswered and not answered on a patient ask since.
    quint64 m_unanswered = 0;
    QString m_patientService;
    QDeadlineTimer m_patientUntil;
    QString m_hungService;
};

} // namespace velmora

#pragma once

// What the calendar and reminder tools need of Evolution Data Server: the
// registry of calendars and task lists, a connected client per list, and
// the conversions between its times and ours. Everything here blocks on
// D-Bus, so the tools run it on a worker thread (runOnWorker); each run opens
// its own registry.

#include "Foundation/Error.h"

#include <QDateTime>
#include <QString>


#include <functional>
#include <memory>
#include <optional>
#include <vector>

typedef struct _ESourceRegistry ESourceRegistry;
typedef struct _ESource ESource;
typedef struct _ECalClient ECalClient;
typedef struct _ECalComponent ECalComponent;
typedef struct _ICalTime ICalTime;
typedef struct _GError GError;

namespace velmora::eds {

// A failure reported by the data server, passed on with its own text.
class EdsError : public Error {
public:
    using Error::Error;
};
// Throws EdsError with the GError's text (and frees it) when error is set.
void check(GError *error);

enum class Kind { events, tasks };

struct CalendarList {
    QString uid;
    QString title;
    int type = 0; // 0 local, 1 CalDAV, 2 Exchange, 3 subscribed, 4 birthdays
    bool writable = false;
    QString sourceTitle;
};

class Store {
public:
    Store(); // throws EdsError
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // The calendars (or task lists) in the registry's order: by name, then id.
    const std::vector<CalendarList> &lists(Kind kind);
    std::optional<CalendarList> defaultList(Kind kind);
    // A connected client of the list; owned by the store.
    ECalClient *client(const CalendarList &list, Kind kind);

    // The components of a list; sexp is a query of ours, never model text.
    std::vector<std::shared_ptr<ECalComponent>> components(const CalendarList &list, Kind kind, const QString &sexp);
    // The component with uid in any list of kind, and its list.
    std::optional<std::pair<std::shared_ptr<ECalComponent>, CalendarList>> find(const QString &uid, Kind kind);

    // Creates comp in list; returns the uid the server gave it.
    QString create(const CalendarList &list, Kind kind, ECalComponent *comp);
    void modify(const CalendarList &list, Kind kind, ECalComponent *comp);
    void remove(const CalendarList &list, Kind kind, const QString &uid);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

std::shared_ptr<ECalComponent> adopt(ECalComponent *comp);
std::shared_ptr<ECalComponent> newComponent(Kind kind);

// A component time as an instant: UTC, in its zone, or local when floating
// (an all-day date is local midnight).
std::optional<QDateTime> toDateTime(const ICalTime *time, const char *tzid);
// An instant as a UTC time, or as a date (in local time) when allDay.
ICalTime *toICalTime(const QDateTime &instant, bool allDay);
// "YYYYMMDDTHHMMSSZ" for queries.
QString queryTime(const QDateTime &instant);

// Texts of a component.
std::optional<QString> summary(ECalComponent *comp);
void setSummary(ECalComponent *comp, const std::optional<QString> &text);
std::optional<QString> description(ECalComponent *comp);
void setDescription(ECalComponent *comp, const QString &text);
std::optional<QString> location(ECalComponent *comp);
// Replaces every alarm with one display alarm per offset (seconds from the
// start, or from the due date of a task; negative is before).
void setAlarms(ECalComponent *comp, const std::vector<qint64> &offsets, Kind kind);
std::vector<qint64> alarmOffsets(ECalComponent *comp);

} // namespace velmora::eds


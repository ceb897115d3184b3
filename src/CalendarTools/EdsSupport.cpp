/*
 * Reads and changes calendars and task lists through Evolution Data Server and converts between
 * its C types and Qt's. A Store opens the registry and keeps lists and connected clients for its
 * lifetime; its reads and writes reach the server through client(), which connects on first use
 * and then answers from the cache. GError results go through check(), which turns them into
 * exceptions, except in find(), where a failed lookup just moves on to the next list. The free
 * functions at the end work on one component in memory, so a changed component reaches the server
 * only through create() or modify().
 */
#include "CalendarTools/EdsSupport.h"

#include <libecal/libecal.h>

#include <QTimeZone>

#include <algorithm>
#include <map>

namespace velmora::eds {

namespace {

// The same extension name selects the sources in lists() and reads their backend in typeOf(), so
// both must use it for one kind.
const char *extensionName(Kind kind)
{
    return kind == Kind::events ? E_SOURCE_EXTENSION_CALENDAR : E_SOURCE_EXTENSION_TASK_LIST;
}

ECalClientSourceType sourceType(Kind kind)
{
    return kind == Kind::events ? E_CAL_CLIENT_SOURCE_TYPE_EVENTS : E_CAL_CLIENT_SOURCE_TYPE_TASKS;
}

// Gives the code stored in CalendarList::type. Names are compared exactly, and one that matches
// none of them, or is absent, counts as 0.
int typeOf(ESource *source, Kind kind)
{
    auto *backend = E_SOURCE_BACKEND(e_source_get_extension(source, extensionName(kind)));
    const QString name = QString::fromUtf8(e_source_backend_get_backend_name(backend));
    if (name == QLatin1String("caldav"))
        return 1;
    if (name == QLatin1String("ews") || name == QLatin1String("exchange"))
        return 2;
    if (name == QLatin1String("webcal"))
        return 3;
    if (name == QLatin1String("contacts"))
        return 4;
    return 0;
}

// Accepts null, which becomes an empty string, so optional GLib strings can be passed straight in.
// The result is a copy, which lets callers free the source afterwards.
QString text(const char *value)
{
    return QString::fromUtf8(value ? value : "");
}

} // namespace

void check(GError *error)
{
    if (!error)
        return;
    // The text is copied before the error is freed, since the exception outlives the GError.
    const QString message = text(error->message);
    g_error_free(error);
    throw EdsError(message);
}

struct Store::Private {
    // The store's own main context: connecting a client needs a loop to run,
    // and the worker thread has none of its own.
    GMainContext *context = nullptr;
    ESourceRegistry *registry = nullptr;
    // Filled once per kind by lists(); an empty result is kept too.
    std::map<Kind, std::vector<CalendarList>> lists;
    // Keyed by kind and uid as client() builds it. Each entry owns one reference, released in the
    // destructor.
    std::map<QString, ECalClient *> clients;
};

Store::Store() : d(std::make_unique<Private>())
{
    // The data server's client talks over GLib's shared session-bus
    // connection, which ends the process when the bus goes away (it raises
    // SIGTERM): the application outlives its bus, and says so itself.
    // Kept for the life of the process: GLib holds its shared connection only
    // while someone does, and would make a new one that ends it.
    static GDBusConnection *const sharedBus = [] {
        GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (bus)
            g_dbus_connection_set_exit_on_close(bus, FALSE);
        return bus;
    }();
    Q_UNUSED(sharedBus);
    d->context = g_main_context_new();
    // Asynchronous GLib calls started on this thread now deliver their callbacks to this context,
    // which client() relies on. The push must be undone on the same thread, so a Store has to be
    // created and destroyed on one thread.
    g_main_context_push_thread_default(d->context);
    GError *error = nullptr;
    d->registry = e_source_registry_new_sync(nullptr, &error);
    check(error);
}

Store::~Store()
{
    // Clients and registry are released while their context is still the thread's default; the
    // context is popped and dropped last.
    for (auto &[uid, client] : d->clients)
        g_object_unref(client);
    if (d->registry)
        g_object_unref(d->registry);
    g_main_context_pop_thread_default(d->context);
    g_main_context_unref(d->context);
}

// The first call for a kind queries the registry and connects to every list found; later calls
// return the stored result, so changes made in the registry meanwhile don't show. The reference
// stays valid for the store's life, because std::map does not move its elements.
const std::vector<CalendarList> &Store::lists(Kind kind)
{
    auto found = d->lists.find(kind);
    if (found != d->lists.end())
        return found->second;
    std::vector<CalendarList> result;
    GList *sources = e_source_registry_list_enabled(d->registry, extensionName(kind));
    for (GList *item = sources; item; item = item->next) {
        auto *source = E_SOURCE(item->data);
        CalendarList list;
        list.uid = text(e_source_get_uid(source));
        list.title = text(e_source_get_display_name(source));
        list.type = typeOf(source, kind);
        list.writable = true;
        // The parent is the account the list belongs to. Without one, or when it can't be looked
        // up, sourceTitle stays empty.
        if (const char *parent = e_source_get_parent(source)) {
            if (ESource *account = e_source_registry_ref_source(d->registry, parent)) {
                list.sourceTitle = text(e_source_get_display_name(account));
                g_object_unref(account);
            }
        }
        result.push_back(std::move(list));
    }
    // The list holds a reference to each source as well as its own nodes, so both are released.
    g_list_free_full(sources, g_object_unref);
    std::stable_sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        // Two lists both titled "Home" are ordered by uid, which keeps their order the same from
        // run to run.
        return a.title == b.title ? a.uid < b.uid : a.title.localeAwareCompare(b.title) < 0;
    });
    // Whether a list takes changes is the client's to say; connecting tells.
    for (CalendarList &list : result) {
        try {
            list.writable = !e_client_is_readonly(E_CLIENT(client(list, kind)));
        } catch (const EdsError &) {
            // A list that can't be connected stays in the result, marked read-only. No client is
            // cached for it, so a later client() call tries again.
            list.writable = false;
        }
    }
    return d->lists.emplace(kind, std::move(result)).first->second;
}

// Looks the default up by uid in lists(), so the answer carries the same type, account title and
// writable flag. A default that is not among the enabled lists gives nothing.
std::optional<CalendarList> Store::defaultList(Kind kind)
{
    ESource *source = kind == Kind::events ? e_source_registry_ref_default_calendar(d->registry)
                                           : e_source_registry_ref_default_task_list(d->registry);
    if (!source)
        return std::nullopt;
    const QString uid = text(e_source_get_uid(source));
    g_object_unref(source);
    for (const CalendarList &list : lists(kind)) {
        if (list.uid == uid)
            return list;
    }
    return std::nullopt;
}

ECalClient *Store::client(const CalendarList &list, Kind kind)
{
    // With events as 0 and tasks as 1, a task list "abc" gets the key "1:abc". The kind is part of
    // it because a client is opened for one source type.
    const QString key = QString::number(int(kind)) + QLatin1Char(':') + list.uid;
    if (auto found = d->clients.find(key); found != d->clients.end())
        return found->second;
    ESource *source = e_source_registry_ref_source(d->registry, list.uid.toUtf8().constData());
    if (!source)
        throw EdsError(QStringLiteral("The calendar %1 is gone").arg(list.title));
    // Connecting synchronously waits for a "connected" notice that only a
    // running loop delivers; so connect asynchronously and run the loop.
    struct Connecting {
        GMainLoop *loop;
        EClient *client = nullptr;
        GError *error = nullptr;
    } connecting{g_main_loop_new(d->context, FALSE)};
    e_cal_client_connect(
        source, sourceType(kind), 0, nullptr,
        [](GObject *, GAsyncResult *result, gpointer data) {
            // Runs inside the loop below, on this same thread, so the struct needs no locking.
            auto *c = static_cast<Connecting *>(data);
            c->client = e_cal_client_connect_finish(result, &c->error);
            g_main_loop_quit(c->loop);
        },
        &connecting);
    // Limits the wait to 30 seconds. The timer is attached to the store's own context because that
    // is the one the loop runs; on the global default context it would not fire here.
    GSource *timeout = g_timeout_source_new_seconds(30);
    g_source_set_callback(
        timeout, [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop *>(loop));
            return G_SOURCE_REMOVE;
        },
        connecting.loop, nullptr);
    g_source_attach(timeout, d->context);
    g_main_loop_run(connecting.loop);
    // When the connection answers first, the timer is still pending and must go before the loop it
    // points to is released.
    g_source_destroy(timeout);
    g_source_unref(timeout);
    g_main_loop_unref(connecting.loop);
    g_object_unref(source);
    // Comes after the cleanup, since it may throw and would skip the releases.
    check(connecting.error);
    EClient *client = connecting.client;
    // Neither an error nor a client means the timer ended the loop.
    if (!client)
        throw EdsError(QStringLiteral("The calendar %1 did not answer").arg(list.title));
    auto *calClient = E_CAL_CLIENT(client);
    // The reference from the connect call passes to the map, so callers must not unref the
    // returned client.
    d->clients.emplace(key, calClient);
    return calClient;
}

std::vector<std::shared_ptr<ECalComponent>> Store::components(const CalendarList &list, Kind kind, const QString &sexp)
{
    GSList *found = nullptr;
    GError *error = nullptr;
    e_cal_client_get_object_list_as_comps_sync(client(list, kind), sexp.toUtf8().constData(), &found, nullptr, &error);
    check(error);
    std::vector<std::shared_ptr<ECalComponent>> result;
    // Each component's reference moves into a shared_ptr, which is why only the list nodes are
    // freed afterwards.
    for (GSList *item = found; item; item = item->next)
        result.push_back(adopt(E_CAL_COMPONENT(item->data)));
    g_slist_free(found);
    return result;
}

// Asks the lists one by one in their sorted order and returns the first match, so a uid present in
// two lists is found in the earlier one.
std::optional<std::pair<std::shared_ptr<ECalComponent>, CalendarList>> Store::find(const QString &uid, Kind kind)
{
    for (const CalendarList &list : lists(kind)) {
        ICalComponent *icalcomp = nullptr;
        GError *error = nullptr;
        if (e_cal_client_get_object_sync(client(list, kind), uid.toUtf8().constData(), nullptr, &icalcomp, nullptr,
                                         &error)) {
            // The new component takes over icalcomp, so it is not released separately. If no
            // component can be made from it, the search goes on.
            auto comp = adopt(e_cal_component_new_from_icalcomponent(icalcomp));
            if (comp)
                return std::make_pair(comp, list);
        }
        if (error)
            g_error_free(error); // not in this list
    }
    return std::nullopt;
}

QString Store::create(const CalendarList &list, Kind kind, ECalComponent *comp)
{
    gchar *uid = nullptr;
    GError *error = nullptr;
    e_cal_client_create_object_sync(client(list, kind), e_cal_component_get_icalcomponent(comp), E_CAL_OPERATION_FLAG_NONE,
                                    &uid, nullptr, &error);
    check(error);
    // The server may assign its own uid; when it reports none, the one already in comp stands.
    const QString result = uid ? text(uid) : text(e_cal_component_get_uid(comp));
    g_free(uid);
    return result;
}

void Store::modify(const CalendarList &list, Kind kind, ECalComponent *comp)
{
    GError *error = nullptr;
    e_cal_client_modify_object_sync(client(list, kind), e_cal_component_get_icalcomponent(comp), E_CAL_OBJ_MOD_THIS,
                                    E_CAL_OPERATION_FLAG_NONE, nullptr, &error);
    check(error);
}

void Store::remove(const CalendarList &list, Kind kind, const QString &uid)
{
    GError *error = nullptr;
    // No recurrence id and MOD_ALL: a recurring entry goes with its whole series, whereas modify()
    // passes MOD_THIS.
    e_cal_client_remove_object_sync(client(list, kind), uid.toUtf8().constData(), nullptr, E_CAL_OBJ_MOD_ALL,
                                    E_CAL_OPERATION_FLAG_NONE, nullptr, &error);
    check(error);
}

// Takes over the caller's reference without adding one, so a borrowed pointer must get its own
// reference first. Null gives an empty pointer.
std::shared_ptr<ECalComponent> adopt(ECalComponent *comp)
{
    if (!comp)
        return nullptr;
    return std::shared_ptr<ECalComponent>(comp, [](ECalComponent *c) { g_object_unref(c); });
}

std::shared_ptr<ECalComponent> newComponent(Kind kind)
{
    auto comp = adopt(e_cal_component_new());
    // Sets up the inner iCalendar object of the right type; this has to come before the uid, which
    // is stored in it.
    e_cal_component_set_new_vtype(comp.get(), kind == Kind::events ? E_CAL_COMPONENT_EVENT : E_CAL_COMPONENT_TODO);
    gchar *uid = e_util_generate_uid();
    e_cal_component_set_uid(comp.get(), uid);
    g_free(uid);
    return comp;
}

std::optional<QDateTime> toDateTime(const ICalTime *time, const char *tzid)
{
    // The libical getters take a non-const pointer; the value is only read.
    auto *t = const_cast<ICalTime *>(time);
    if (!t || i_cal_time_is_null_time(t) || !i_cal_time_is_valid_time(t))
        return std::nullopt;
    const QDate date(i_cal_time_get_year(t), i_cal_time_get_month(t), i_cal_time_get_day(t));
    if (i_cal_time_is_date(t))
        return QDateTime(date, QTime(0, 0), Qt::LocalTime);
    const QTime clock(i_cal_time_get_hour(t), i_cal_time_get_minute(t), i_cal_time_get_second(t));
    if (i_cal_time_is_utc(t))
        return QDateTime(date, clock, Qt::UTC);
    if (tzid && *tzid) {
        // Tries the tzid as a zone name Qt knows, such as "Europe/Berlin". Failing that, libical
        // may recognise it in its own prefixed form and supply the plain location name.
        const QTimeZone zone{QByteArray(tzid)};
        if (zone.isValid())
            return QDateTime(date, clock, zone);
        if (ICalTimezone *builtin = i_cal_timezone_get_builtin_timezone_from_tzid(tzid)) {
            const QTimeZone named(QByteArray(i_cal_timezone_get_location(builtin)));
            if (named.isValid())
                return QDateTime(date, clock, named);
        }
    }
    // Floating times and unrecognised zones keep their clock reading, taken as local time.
    return QDateTime(date, clock, Qt::LocalTime);
}

// The caller owns the returned object and must unref it.
ICalTime *toICalTime(const QDateTime &instant, bool allDay)
{
    if (allDay) {
        // The day is the local one: 23:30 UTC on 1 March is 2 March at UTC+1.
        const QDate date = instant.toLocalTime().date();
        ICalTime *t = i_cal_time_new_null_time();
        i_cal_time_set_date(t, date.year(), date.month(), date.day());
        // Without this flag the value would be a date with a time of day instead of an all-day
        // date.
        i_cal_time_set_is_date(t, TRUE);
        return t;
    }
    return i_cal_time_new_from_timet_with_zone(instant.toSecsSinceEpoch(), 0, i_cal_timezone_get_utc_timezone());
}

QString queryTime(const QDateTime &instant)
{
    // Converted to UTC first because the literal Z claims it: 10:15 on 2 March 2024 at UTC+1 gives
    // "20240302T091500Z".
    return instant.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// Tells a missing summary (nothing) from an empty one (an empty string).
std::optional<QString> summary(ECalComponent *comp)
{
    ECalComponentText *value = e_cal_component_get_summary(comp);
    if (!value)
        return std::nullopt;
    std::optional<QString> result;
    if (const char *s = e_cal_component_text_get_value(value))
        result = text(s);
    e_cal_component_text_free(value);
    return result;
}

void setSummary(ECalComponent *comp, const std::optional<QString> &value)
{
    // No value removes the property, while an empty string is still written as a text.
    if (!value) {
        e_cal_component_set_summary(comp, nullptr);
        return;
    }
    ECalComponentText *t = e_cal_component_text_new(value->toUtf8().constData(), nullptr);
    e_cal_component_set_summary(comp, t);
    e_cal_component_text_free(t);
}

std::optional<QString> description(ECalComponent *comp)
{
    GSList *texts = e_cal_component_get_descriptions(comp);
    std::optional<QString> result;
    // A component can hold several descriptions; only the first is read.
    if (texts && texts->data)
        result = text(e_cal_component_text_get_value(static_cast<ECalComponentText *>(texts->data)));
    g_slist_free_full(texts, e_cal_component_text_free);
    return result;
}

void setDescription(ECalComponent *comp, const QString &value)
{
    ECalComponentText *t = e_cal_component_text_new(value.toUtf8().constData(), nullptr);
    // A one-node list on the stack. The setter copies the text, so t is freed here and the node
    // needs no freeing. Any earlier descriptions are replaced.
    GSList list{t, nullptr};
    e_cal_component_set_descriptions(comp, &list);
    e_cal_component_text_free(t);
}

std::optional<QString> location(ECalComponent *comp)
{
    gchar *value = e_cal_component_get_location(comp);
    if (!value)
        return std::nullopt;
    const QString result = text(value);
    g_free(value);
    return result;
}

void setAlarms(ECalComponent *comp, const std::vector<qint64> &offsets, Kind kind)
{
    e_cal_component_remove_all_alarms(comp);
    for (qint64 offset : offsets) {
        ECalComponentAlarm *alarm = e_cal_component_alarm_new();
        e_cal_component_alarm_set_action(alarm, E_CAL_COMPONENT_ALARM_DISPLAY);
        // libical takes an int, so larger offsets are clamped: 3000000000 becomes 2147483647
        // rather than wrapping to a negative value. An offset of -900 means 15 minutes before.
        ICalDuration *duration = i_cal_duration_new_from_int(int(std::clamp<qint64>(offset, INT_MIN, INT_MAX)));
        e_cal_component_alarm_take_trigger(
            alarm, e_cal_component_alarm_trigger_new_relative(kind == Kind::events ? E_CAL_COMPONENT_ALARM_TRIGGER_RELATIVE_START
                                                                                   : E_CAL_COMPONENT_ALARM_TRIGGER_RELATIVE_END,
                                                              duration));
        // The trigger keeps its own copy of the duration, and the component its own copy of the
        // alarm, so both are released in each round.
        g_object_unref(duration);
        e_cal_component_add_alarm(comp, alarm);
        e_cal_component_alarm_free(alarm);
    }
}

std::vector<qint64> alarmOffsets(ECalComponent *comp)
{
    std::vector<qint64> offsets;
    GSList *alarms = e_cal_component_get_all_alarms(comp);
    for (GSList *item = alarms; item; item = item->next) {
        auto *alarm = static_cast<ECalComponentAlarm *>(item->data);
        ECalComponentAlarmTrigger *trigger = e_cal_component_alarm_get_trigger(alarm);
        // An absolute trigger names a fixed moment and has no offset, so it is left out; the
        // result can be shorter than the list of alarms. Offsets from start and from end are
        // returned alike.
        if (trigger && e_cal_component_alarm_trigger_get_kind(trigger) != E_CAL_COMPONENT_ALARM_TRIGGER_ABSOLUTE) {
            if (ICalDuration *duration = e_cal_component_alarm_trigger_get_duration(trigger))
                offsets.push_back(i_cal_duration_as_int(duration));
        }
    }
    g_slist_free_full(alarms, e_cal_component_alarm_free);
    return offsets;
}

} // namespace velmora::eds

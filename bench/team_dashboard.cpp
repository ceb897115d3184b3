// A team's dashboard in its real QML under the offscreen platform (software
// renderer), with 1,000 API keys and 1,000 members as the server's JSON
// would bring them. A timed driver, not a Google Benchmark.
//
// open:   wall time from the server's three replies (read by the client's
//         record readers) to the dashboard's first frame with rows. Target:
//         under 100 ms.
// scroll: the list scrolled from its top to its end and back, 400 px a
//         frame; main-thread CPU per frame, rendering included. Target:
//         every frame under 16 ms.
//
//   build/bench/bench_team_dashboard
#include "Velmora/Accounts/AccountsEnvironment.h"
#include "Velmora/Accounts/AccountsJson.h"
#include "Velmora/Accounts/TeamDashboardModel.h"
#include "Velmora/Accounts/VelmoraTeamServerAPI.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Preferences/SecretStore.h"

#include "FrameMeter.h"

#include "Foundation/Json.h"
#include "support/Await.h"
#include "support/qml/QmlHarness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>

using namespace velmora;
using velmora::bench::FrameMeter;
using Api = VelmoraTeamServerAPI;

namespace {

// The replies are kept as serialized bytes, not as parsed values, so that reading the JSON falls
// inside the timed opening.
struct Replies {
    QByteArray keys, users, usages;
};

// Gives count keys, count + 1 users (root comes first) and a usage for every second member: 1,000
// keys, 1,001 users and 500 usages for a count of 1,000.
Replies replies(int count)
{
    Json keys = Json::array(), users = Json::array(), usages = Json::array();
    users.push_back(Json{{"id", 1}, {"name", "root"}, {"token", "root-token"}});
    for (int i = 0; i < count; ++i) {
        keys.push_back(Json{{"id", i + 1},
                            {"name", QStringLiteral("Key %1").arg(i + 1).toStdString()},
                            {"key", QStringLiteral("sk-proj-%1-0123456789abcdefXYZ").arg(i).toStdString()}});
        // Member ids start at 2 because root has 1; the usages below refer to members by the same
        // i + 2.
        users.push_back(Json{{"id", i + 2},
                             {"name", QStringLiteral("member%1").arg(i).toStdString()},
                             {"token", QStringLiteral("token-%1").arg(i).toStdString()}});
        // Members with an odd i get no usage, so the dashboard also has to deal with users who
        // lack one. The cost is a string with nine decimals: i = 998 gives "0.099800000".
        if (i % 2 == 0)
            usages.push_back(Json{{"userId", i + 2}, {"cost", QString::number(0.0001 * i, 'f', 9).toStdString()}});
    }
    return {json::dump(keys), json::dump(users), json::dump(usages)};
}

// Parses the three replies and hands them to the model directly, with no request made. The model
// has no parent: the caller owns it and must delete it, after the scene that shows it is gone.
TeamDashboardModel *dashboard(const AccountsEnvironment &env, const QString &teamId, const Replies &r)
{
    auto *model = new TeamDashboardModel(env);
    model->setTeamId(teamId);
    // The signed-in user has the id, name and token of the first entry in the users reply, and the
    // same token main() stores for the team.
    model->present(Api::User{1, QStringLiteral("root"), QStringLiteral("root-token")},
                   accounts::listFromJson(json::parse(r.keys), &Api::apiKeyFromJson),
                   accounts::listFromJson(json::parse(r.users), &Api::userFromJson),
                   accounts::listFromJson(json::parse(r.usages), &Api::usageFromJson));
    return model;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which chooses its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InMemorySecretStore secrets;
    PersistenceController store(QString(), &secrets);
    const auto team = StoredTeam::upsert(QStringLiteral("https://team.example.com"), QStringLiteral("root-token"),
                                     store.viewContext());
    const QString teamId = team->id()->toString(QUuid::WithoutBraces);
    AccountsEnvironment env;
    env.context = &store.viewContext();
    env.secrets = &secrets;
    // The environment holds plain pointers to the local store and secrets, and the function
    // returns copies of it. It is therefore replaced by an empty one before main() returns.
    AccountsEnvironment::setApplication([env] { return env; });

    QmlHarness h;
    const QUrl screen(QStringLiteral("qrc:/qt/qml/Velmora/Accounts/TeamScreen.qml"));
    // In the application the kit's types are loaded before a team's page
    // opens: open a small dashboard first.
    auto *warm = dashboard(env, teamId, replies(3));
    h.load(screen, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(warm)}}, QSize(700, 900));
    h.waitForFrame();
    // Loading an empty item drops the dashboard's scene first, so that no binding still refers to
    // the model when it is deleted.
    h.loadData("import QtQuick\nItem {}");
    delete warm;

    // Serializing the replies is the server's part of the work, so it is done before the clock
    // starts.
    const Replies big = replies(1000);
    QElapsedTimer clock;
    clock.start();
    auto *model = dashboard(env, teamId, big);
    if (!h.load(screen, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(model)}}, QSize(700, 900))) {
        std::fprintf(stderr, "%s\n", qPrintable(h.errors()));
        return 1;
    }
    h.waitForFrame();
    const double opened = double(clock.nsecsElapsed()) / 1e6;
    auto *list = h.find<QQuickItem>(QStringLiteral("teamRows"));
    // 2,004 rows are expected: 1,000 keys, 1,001 users with root, and 3 more. The check comes
    // after the time is taken and keeps an empty or partly filled list from passing as a fast one.
    if (!list || model->rows()->rowCount() != 1000 + 1001 + 3) {
        std::fprintf(stderr, "the dashboard has no rows\n");
        return 1;
    }
    // Lets work left over from opening finish before the meter exists, so that it isn't charged to
    // the first scrolled frames.
    test::spinFor(std::chrono::milliseconds(300));

    FrameMeter meter(h.window());
    int frames = 0;
    for (int direction : {1, -1}) {
        // The limit of 2,000 steps ends the loop even if the list never reports its end.
        for (int i = 0; i < 2000; ++i) {
            // A ListView estimates its origin and content height from the rows it has created, so
            // both can shift while scrolling and are read anew for each step.
            const qreal top = list->property("originY").toReal();
            const qreal end = top + list->property("contentHeight").toReal() - list->height();
            const qreal y = list->property("contentY").toReal();
            // Half a pixel of tolerance, since positions are fractional and may not meet the end
            // exactly.
            if ((direction > 0 && y >= end - 0.5) || (direction < 0 && y <= top + 0.5))
                break;
            // The last step is cut short: with top 0 and end 79,200, a list at 79,000 moves to
            // 79,200, not 79,400. std::clamp requires top <= end, so the content must be at least
            // as tall as the list.
            list->setProperty("contentY", std::clamp(y + direction * 400.0, top, end));
            // Waiting for a frame after each move keeps several moves from merging into one frame,
            // which would make the cost per frame meaningless.
            h.waitForFrame();
            ++frames;
        }
    }
    // With BENCH_FRAMES set, whatever its value, each frame above 8 ms, half the target, is listed
    // by its zero-based place in the meter, which helps to find where in the scroll the slow ones
    // fall.
    if (qEnvironmentVariableIsSet("BENCH_FRAMES"))
        for (size_t i = 0; i < meter.all.values.size(); ++i)
            if (meter.all.values[i] > 8)
                std::printf("frame %zu: %.2f ms\n", i, meter.all.values[i]);
    std::printf("team dashboard, 1,000 keys and 1,001 members: open %.1f ms (target < 100); scroll down and up, %d "
                "frames: per frame p50 %.2f ms, p95 %.2f ms, max %.2f ms (target < 16)\n",
                opened, frames, meter.all.at(0.5), meter.all.at(0.95), meter.all.max());
    h.loadData("import QtQuick\nItem {}");
    delete model;
    AccountsEnvironment::setApplication([] { return AccountsEnvironment(); });
    return 0;
}

#pragma once

#include "Velmora/AppShell/RegionEnvironment.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace velmora {

// Whether the mainland-China model restriction is on. Decided at creation from
// the locale's region and the stored unlock flag; when it is on, a check starts
// on the next turn of the event loop that may lift it for good. inChina is read
// when needed: a change is not announced.
class Features : public QObject {
    Q_OBJECT
public:
    explicit Features(std::shared_ptr<RegionEnvironment> environment = RegionEnvironment::system(),
                      QObject *parent = nullptr);

    static Features &shared();

    bool inChina() const { return m_inChina; }
    const QString cloudUnlockedKey = QStringLiteral("unlockedRegion");

    // Runs the unlock check and applies a positive answer.
    QCoro::Task<> refreshRegionUnlock();
    // Whether the restriction may be lifted; see the rules in the source.
    QCoro::Task<bool> checkRegionUnlock();
    QCoro::Task<bool> hasNonChinaStorefront();

Q_SIGNALS:
    // After each check, for observers that want to re-read inChina.
    void regionCheckFinished();

private:
    std::shared_ptr<RegionEnvironment> m_environment;
    bool m_inChina = false;
};

} // namespace velmora

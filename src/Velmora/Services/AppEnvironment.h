#pragma once

// The routing objects that screens share: a router, the model lists and the
// capability rules. The shared instance starts with the empty router; screens
// that need the providers of the moment load a router of their own (see
// LLMRouterKey). Main thread.

#include "Velmora/Providers/LLMRouter.h"

#include <QObject>

namespace velmora {

class ModelCapabilityService;
class ModelService;

class AppEnvironment : public QObject {
    Q_OBJECT
public:
    AppEnvironment(LLMRouter router, ModelService &modelService, ModelCapabilityService &modelCapabilities,
                   QObject *parent = nullptr);

    // The empty router, the shared model service and the shared capability service.
    static AppEnvironment &shared();

    const LLMRouter &router() const { return m_router; }
    void setRouter(LLMRouter router);
    ModelService &modelService() const { return m_modelService; }
    ModelCapabilityService &modelCapabilities() const { return m_modelCapabilities; }

Q_SIGNALS:
    void routerChanged();

private:
    LLMRouter m_router;
    ModelService &m_modelService;
    ModelCapabilityService &m_modelCapabilities;
};

} // namespace velmora

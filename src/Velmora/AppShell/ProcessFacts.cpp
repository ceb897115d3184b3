/*
 * Holds one process-wide flag, false until set; its relaxed atomic access puts no other data in
 * order.
 */
#include "Velmora/AppShell/ProcessFacts.h"

#include <atomic>

namespace velmora {

namespace {
std::atomic<bool> g_testOrPreview{false};
}

bool isTestOrPreviewProcess()
{
    return g_testOrPreview.load(std::memory_order_relaxed);
}

void setTestOrPreviewProcess(bool value)
{
    g_testOrPreview.store(value, std::memory_order_relaxed);
}

} // namespace velmora

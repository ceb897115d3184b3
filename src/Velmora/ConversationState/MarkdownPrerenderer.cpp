/*
 * Holds the registration in one plain global pointer; a second renderer replaces the first, which
 * is not deleted.
 */
#include "Velmora/ConversationState/MarkdownPrerenderer.h"

namespace velmora {

namespace {
MarkdownPrerenderer *g_registered = nullptr;
} // namespace

MarkdownPrerenderer *MarkdownPrerenderer::registered()
{
    return g_registered;
}

void MarkdownPrerenderer::setRegistered(MarkdownPrerenderer *renderer)
{
    g_registered = renderer;
}

} // namespace velmora

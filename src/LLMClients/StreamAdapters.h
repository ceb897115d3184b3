#pragma once

// The two stream adapters every reply passes through.
//
// streamEvents turns a backend's events into StreamEvents, each paired with the
// reply accumulated after it; chunkStream keeps only the accumulated replies.
// Each runs a task of its own, started at once on the calling thread; it lets
// up to 256 values wait for the consumer and then waits itself, so a slow
// consumer holds the stream back instead of snapshots piling up. Dropping or cancelling the returned channel cancels
// that task, which cancels its upstream channel in turn, so the cancellation
// travels back to the backend's producer. An upstream failure ends the output
// with the same error after every element before it.

#include "LLMClients/StreamEvent.h"
#include "LLMClients/StreamingEventType.h"
#include "Threading/EventChannel.h"

#include <QString>

namespace velmora {

EventChannel<StreamEvent> streamEvents(EventChannel<StreamingEventType> upstream, QString model);
EventChannel<StreamChunk> chunkStream(EventChannel<StreamEvent> upstream);

} // namespace velmora

#pragma once

// The share of the cloud quota that is used, for the ring in a window's
// sidebar: each product's used amount (its usage total) and limit, read
// through the cloud client on a worker thread of its own so that neither the
// request nor the reply's decoding ever holds up the window. Nothing is asked
// without a token (no cloud account).

#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace velmora {

using CloudUsageShares = std::optional<QList<QPair<double, double>>>;

// (used, limit) per product in the cloud's order; nothing when the token is
// empty or the cloud could not be read (logged). The future finishes on the
// worker thread; awaiting it resumes on the awaiting thread.
QFuture<CloudUsageShares> loadCloudUsageShares(const QString &token, const QString &baseURL);

} // namespace velmora

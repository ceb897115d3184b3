#pragma once

// Private to Foundation's HTTP code: libcurl's result codes as HttpErrors with
// readable messages. The messages name the host and port only.

#include "Foundation/HttpClient.h"

#include <optional>

namespace velmora {

// curlCode is a CURLcode; errorBuffer is curl's CURLOPT_ERRORBUFFER text (may be
// empty); osErrno is CURLINFO_OS_ERRNO; where is "host:port"; uploadFailure is
// the message of an UploadSource that threw.
HttpError httpErrorFromCurl(int curlCode, const char *errorBuffer, int osErrno, const QString &where,
                            const std::optional<QString> &uploadFailure);

} // namespace velmora

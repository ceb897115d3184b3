#pragma once

// The fields of a recorded multipart/form-data upload, by name (a file's
// bytes under its field name), read with the boundary its content type names.

#include "support/ScriptedHttpServer.h"

#include <QByteArray>
#include <QMap>

namespace velmora::test {

inline QMap<QByteArray, QByteArray> formFields(const RecordedRequest &request)
{
    const QByteArray type = request.header("content-type").value_or(QByteArray());
    const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9);
    QMap<QByteArray, QByteArray> fields;
    qsizetype at = request.body.indexOf(boundary);
    while (at >= 0) {
        const qsizetype start = at + boundary.size() + 2;
        const qsizetype next = request.body.indexOf(boundary, start);
        if (next < 0)
            break;
        const QByteArray part = request.body.mid(start, next - start - 2);
        const qsizetype blank = part.indexOf("\r\n\r\n");
        const QByteArray head = part.left(blank);
        const qsizetype nameAt = head.indexOf("name=\"") + 6;
        fields.insert(head.mid(nameAt, head.indexOf('"', nameAt) - nameAt), part.mid(blank + 4));
        at = next;
    }
    return fields;
}

} // namespace velmora::test

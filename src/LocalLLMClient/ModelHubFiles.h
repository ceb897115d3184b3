#pragma once

// The files of a model-hub repository and which of them make a local model:
// one quantisation of the GGUF weights (every shard of it) and, when the
// repository has one, an image projector. The download and the size shown
// before it both count exactly these files.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmora {

struct ModelHubFile {
    QString path;     // inside the repository, "/"-separated
    qint64 size = 0;
    QString sha256;   // of a file kept in large-file storage (every weight file); else empty
    QString gitOid;   // the git blob id of a small file
    friend bool operator==(const ModelHubFile &, const ModelHubFile &) = default;
};

namespace ModelHubFiles {

// "owner/name", each part of letters, digits, ".", "_" and "-", and neither
// part "." or "..": an id that can name nothing outside its own folder.
bool isValidRepositoryId(const QString &id);

// The hub's tree answer (a JSON array of objects): its files, directories
// left out, entries without a path skipped, a size that is not an integer
// counted as 0. nullopt when the answer is not a JSON array of objects.
std::optional<QList<ModelHubFile>> parseTree(const QByteArray &json);

// The files to download, by path: the weights of the preferred quantisation
// (else the first of a fixed preference that the repository offers, else its
// first weight file with that file's shards) and one projector ("mmproj" in
// the name; f16 preferred). Empty when the repository has no GGUF weights.
QList<ModelHubFile> select(const QList<ModelHubFile> &files, const QString &preferredQuantization = {});

// The hub's file list of a repository at revision main (every folder), and
// one file's download address. The id's two parts and each path segment are
// encoded on their own.
QUrl treeURL(const QUrl &hub, const QString &repositoryId);
QUrl fileURL(const QUrl &hub, const QString &repositoryId, const QString &path);

} // namespace ModelHubFiles

} // namespace velmora

/*
 * Turns a hub's JSON listing of a repository into the short list of GGUF files that make one local
 * model, and builds the addresses this takes. The data runs from treeURL(), whose answer
 * parseTree() reads, through select(), which narrows the list, to fileURL() for the path of a
 * chosen file. Quantisations and projectors are recognised by file name alone, while shards are
 * grouped by their full path. Nothing is kept between calls except constant tables and patterns.
 */
#include "LocalLLMClient/ModelHubFiles.h"

#include "Foundation/Json.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmora::ModelHubFiles {

namespace {

// Quantisations in the order they are taken when the preferred one is missing.
const QStringList &preference()
{
    static const QStringList list = {QStringLiteral("Q4_K_M"), QStringLiteral("Q4_K_S"), QStringLiteral("Q4_0"),
                                     QStringLiteral("Q5_K_M"), QStringLiteral("Q8_0"),   QStringLiteral("MXFP4"),
                                     QStringLiteral("Q6_K"),   QStringLiteral("F16"),    QStringLiteral("BF16")};
    return list;
}

QString fileName(const QString &path)
{
    return path.section(u'/', -1);
}

bool isGguf(const ModelHubFile &f)
{
    return f.path.endsWith(QLatin1String(".gguf"), Qt::CaseInsensitive);
}

bool isProjector(const ModelHubFile &f)
{
    return fileName(f.path).contains(QLatin1String("mmproj"), Qt::CaseInsensitive);
}

// The quantisation appears in the file name as a word of its own: "Q4_0"
// names "x-Q4_0.gguf" but not "x-Q4_0_4_4.gguf".
bool namesQuantization(const QString &path, const QString &quantization)
{
    // Folder names are left out, so a folder called "Q4_0" does not make its files match. The
    // quantization must not be empty: the search moves on by its length.
    const QString name = fileName(path);
    qsizetype at = 0;
    while ((at = name.indexOf(quantization, at, Qt::CaseInsensitive)) >= 0) {
        const qsizetype end = at + quantization.size();
        const bool startsWord = at == 0 || !name.at(at - 1).isLetterOrNumber();
        // An underscore may stand before the word but not after it. In "x-Q4_0_4_4.gguf" the match
        // ends at index 6, where "_" follows, so it is passed over and the search goes on from
        // there.
        const bool endsWord = end >= name.size() || !(name.at(end).isLetterOrNumber() || name.at(end) == u'_');
        if (startsWord && endsWord)
            return true;
        at = end;
    }
    return false;
}

QString shardStem(const QString &path)
{
    // "dir/m-00002-of-00003.gguf" gives "dir/m"; a file that is not a shard gives an empty string.
    static const QRegularExpression shard(QStringLiteral("-\\d{5}-of-\\d{5}\\.gguf$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = shard.match(path);
    return match.hasMatch() ? path.left(match.capturedStart()) : QString();
}

QString encodedSegments(const QString &text)
{
    QStringList parts;
    // Split first, because encoding the whole text would turn its slashes into "%2F".
    for (const QString &segment : text.split(u'/'))
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    return parts.join(u'/');
}

QUrl withPath(const QUrl &hub, const QString &encodedPath)
{
    QUrl url = hub;
    QString base = hub.path(QUrl::FullyEncoded);
    // The encoded path brings its own leading slash: "/mirror/" and "/api" give "/mirror/api".
    if (base.endsWith(u'/'))
        base.chop(1);
    // Both halves are already percent-encoded; the default mode would encode their percent signs
    // again.
    url.setPath(base + encodedPath, QUrl::StrictMode);
    return url;
}

} // namespace

bool isValidRepositoryId(const QString &id)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]+/[A-Za-z0-9._-]+")));
    if (!form.match(id).hasMatch())
        return false;
    const QStringList parts = id.split(u'/');
    // The pattern admits dots, so "a/.." matches it and is turned down only here.
    return std::none_of(parts.begin(), parts.end(), [](const QString &p) { return p == u"." || p == u".."; });
}

std::optional<QList<ModelHubFile>> parseTree(const QByteArray &json)
{
    Json tree;
    try {
        tree = velmora::json::parse(json);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    // An empty array passes and gives an empty list, not nullopt.
    if (!tree.is_array() || !std::all_of(tree.begin(), tree.end(), [](const Json &e) { return e.is_object(); }))
        return std::nullopt;
    QList<ModelHubFile> files;
    for (const Json &entry : tree) {
        // A missing key and a value that is not a string both read as empty, so an entry without a
        // type still counts as a file.
        auto text = [&](const Json &object, const char *key) {
            auto it = object.find(key);
            return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        };
        if (text(entry, "type") == u"directory")
            continue;
        ModelHubFile file;
        file.path = text(entry, "path");
        if (file.path.isEmpty())
            continue;
        if (auto size = entry.find("size"); size != entry.end() && size->is_number_integer())
            file.size = size->get<qint64>();
        file.gitOid = text(entry, "oid");
        if (auto lfs = entry.find("lfs"); lfs != entry.end() && lfs->is_object()) {
            file.sha256 = text(*lfs, "oid").toLower();
            // The size in the "lfs" object replaces the entry's own when it is an integer.
            if (auto size = lfs->find("size"); size != lfs->end() && size->is_number_integer())
                file.size = size->get<qint64>();
        }
        files.append(file);
    }
    return files;
}

QList<ModelHubFile> select(const QList<ModelHubFile> &files, const QString &preferredQuantization)
{
    QList<ModelHubFile> weights;
    QList<ModelHubFile> projectors;
    for (const ModelHubFile &f : files) {
        if (!isGguf(f))
            continue;
        (isProjector(f) ? projectors : weights).append(f);
    }
    auto byPath = [](const ModelHubFile &a, const ModelHubFile &b) { return a.path < b.path; };
    std::sort(weights.begin(), weights.end(), byPath);
    std::sort(projectors.begin(), projectors.end(), byPath);

    QList<ModelHubFile> chosen;
    QStringList order = preference();
    if (!preferredQuantization.isEmpty())
        order.prepend(preferredQuantization);
    for (const QString &q : order) {
        for (const ModelHubFile &f : weights) {
            if (namesQuantization(f.path, q))
                chosen.append(f);
        }
        // Stops at the first quantisation with a match, so that two are never mixed.
        if (!chosen.isEmpty())
            break;
    }
    if (chosen.isEmpty() && !weights.isEmpty()) {
        const QString stem = shardStem(weights.first().path);
        for (const ModelHubFile &f : weights) {
            // Files that are not shards share the empty stem; without the check for it, an
            // unsharded first file would bring in every other unsharded one.
            if (f == weights.first() || (!stem.isEmpty() && shardStem(f.path) == stem))
                chosen.append(f);
        }
    }
    if (chosen.isEmpty())
        return {};
    if (!projectors.isEmpty()) {
        // "mmproj-BF16.gguf" does not count as f16, since a letter stands before the match.
        // Failing f16 and Q8_0, the first projector by path is taken.
        auto it = std::find_if(projectors.begin(), projectors.end(),
                               [](const ModelHubFile &f) { return namesQuantization(f.path, QStringLiteral("f16")); });
        if (it == projectors.end()) {
            it = std::find_if(projectors.begin(), projectors.end(),
                              [](const ModelHubFile &f) { return namesQuantization(f.path, QStringLiteral("Q8_0")); });
        }
        chosen.append(it != projectors.end() ? *it : projectors.first());
    }
    // The projector was added last and has to be sorted in among the weights.
    std::sort(chosen.begin(), chosen.end(), byPath);
    return chosen;
}

QUrl treeURL(const QUrl &hub, const QString &repositoryId)
{
    QUrl url = withPath(hub, QStringLiteral("/api/models/") + encodedSegments(repositoryId) + QStringLiteral("/tree/main"));
    url.setQuery(QStringLiteral("recursive=true"));
    return url;
}

QUrl fileURL(const QUrl &hub, const QString &repositoryId, const QString &path)
{
    return withPath(hub, u'/' + encodedSegments(repositoryId) + QStringLiteral("/resolve/main/") + encodedSegments(path));
}

} // namespace velmora::ModelHubFiles

/*
 * Turns the catalogue's JSON into Provider and Model values and back, and loads, saves and queries
 * them. Decoding runs from decode through decodeProvider to decodeModel, with a shared Position
 * updated on the way down; the helpers throw, and decode turns decoding and JSON library failures
 * into one ModelCardError that names the place reached. Encoding mirrors this with encodeProvider
 * and encodeModel, so a key added on one side is needed on the other. load and save wrap the two
 * with file handling, and the queries only read the provider map and return copies.
 */
#include "ModelCard/ModelCardClient.h"

#include "Foundation/Json.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velmora::modelcard {

namespace {

// Where in the document decoding is, for the error text.
struct Position {
    // Null means that decoding has not entered a provider or model; describe tests isNull rather
    // than isEmpty, so an empty key is still reported.
    QString provider;
    QString model;

    QString describe() const
    {
        if (provider.isNull())
            return {};
        if (model.isNull())
            return QStringLiteral(" (provider \"%1\")").arg(provider);
        return QStringLiteral(" (provider \"%1\", model \"%2\")").arg(provider, model);
    }
};

QString keyText(const std::string &key)
{
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

// Only builds the error; the caller throws it. An empty key stands for the document, provider or
// model value itself, where no member name applies.
DecodingError typeMismatch(std::string_view key, const char *expected, const Json &found)
{
    return DecodingError(DecodingError::Kind::TypeMismatch, QString::fromUtf8(key.data(), qsizetype(key.size())),
                         QStringLiteral("Expected to decode %1 but found %2 instead.")
                             .arg(QLatin1String(expected), QLatin1String(json::typeName(found))));
}

// An optional member that must be an object when present; null reads as absent.
const Json *optionalObject(const Json &object, std::string_view key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    if (!it->is_object())
        throw typeMismatch(key, "Dictionary", *it);
    // The pointer leads into the caller's JSON value and is valid only while that value lives
    // unchanged.
    return &*it;
}

const Json &requiredObject(const Json &object, std::string_view key)
{
    // Unlike optionalObject, this treats a missing key and an explicit null as two separate
    // failures. The reference returned points into the caller's object.
    auto it = object.find(key);
    if (it == object.end())
        (void)json::required<Json>(object, key); // throws keyNotFound with the decoder's wording
    if (it->is_null())
        throw DecodingError(DecodingError::Kind::ValueNotFound, QString::fromUtf8(key.data(), qsizetype(key.size())),
                            QStringLiteral("Expected a value but found null instead."));
    if (!it->is_object())
        throw typeMismatch(key, "Dictionary", *it);
    return *it;
}

// Unknown modality words are dropped; anything but strings in the list fails.
std::optional<QList<Modality>> decodeModalityList(const Json &object, std::string_view key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_array())
        throw typeMismatch(key, "Array", *it);
    // From here the result is present even if it stays empty: ["text", "smell"] gives a list
    // holding text, and ["smell"] gives an empty list, not nullopt. Dropped words do not come back
    // on encoding.
    QList<Modality> list;
    for (const Json &item : *it) {
        if (!item.is_string())
            throw typeMismatch(key, "String", item);
        if (auto m = modalityFromString(item.get<QString>()))
            list.append(*m);
    }
    return list;
}

Model decodeModel(const Json &j)
{
    if (!j.is_object())
        throw typeMismatch({}, "Dictionary", j);
    Model m;
    m.id = json::required<QString>(j, "id");
    m.name = json::required<QString>(j, "name");
    m.attachment = json::optional<bool>(j, "attachment");
    m.reasoning = json::optional<bool>(j, "reasoning");
    m.toolCall = json::optional<bool>(j, "tool_call");
    m.temperature = json::optional<bool>(j, "temperature");
    m.knowledge = json::optional<QString>(j, "knowledge");
    m.releaseDate = json::optional<QString>(j, "release_date");
    m.lastUpdated = json::optional<QString>(j, "last_updated");
    // Input is decoded before output, since braced initialisers run left to right; if both are
    // wrong, the error is about input.
    if (const Json *mods = optionalObject(j, "modalities"))
        m.modalities = Modalities{decodeModalityList(*mods, "input"), decodeModalityList(*mods, "output")};
    m.openWeights = json::optional<bool>(j, "open_weights");
    if (const Json *cost = optionalObject(j, "cost")) {
        // The values are matched to Cost by position. All four have the same type, so swapping two
        // would still compile and silently mix up the prices.
        m.cost = Cost{json::optional<double>(*cost, "input"), json::optional<double>(*cost, "output"),
                      json::optional<double>(*cost, "cache_read"), json::optional<double>(*cost, "cache_write")};
    }
    if (const Json *limit = optionalObject(j, "limit"))
        m.limit = Limit{json::optional<qint64>(*limit, "context"), json::optional<qint64>(*limit, "output")};
    return m;
}

// Fills in at.model as it goes, so that when an exception leaves this function the caller still
// knows which model was being decoded. The caller sets at.provider beforehand.
Provider decodeProvider(const Json &j, Position &at)
{
    if (!j.is_object())
        throw typeMismatch({}, "Dictionary", j);
    Provider p;
    p.id = json::required<QString>(j, "id");
    if (auto env = json::optional<Json>(j, "env")) {
        if (!env->is_array())
            throw typeMismatch("env", "Array", *env);
        QStringList list;
        for (const Json &item : *env)
            list.append(json::decode<QString>(item, "env"));
        p.env = list;
    }
    p.npm = json::optional<QString>(j, "npm");
    p.api = json::optional<QString>(j, "api");
    p.name = json::required<QString>(j, "name");
    p.doc = json::optional<QString>(j, "doc");
    const Json &models = requiredObject(j, "models");
    for (auto it = models.begin(); it != models.end(); ++it) {
        // Set before decodeModel runs, so that a failure inside it is reported with this model's
        // key.
        at.model = keyText(it.key());
        p.models.insert(at.model, decodeModel(it.value()));
    }
    // Without this reset, a failure in the next provider's own fields would be blamed on the last
    // model of this one.
    at.model = QString();
    return p;
}

Json encodeModel(const Model &m)
{
    Json j = Json::object();
    j["id"] = m.id;
    j["name"] = m.name;
    json::put(j, "attachment", m.attachment);
    json::put(j, "reasoning", m.reasoning);
    json::put(j, "tool_call", m.toolCall);
    json::put(j, "temperature", m.temperature);
    json::put(j, "knowledge", m.knowledge);
    json::put(j, "release_date", m.releaseDate);
    json::put(j, "last_updated", m.lastUpdated);
    // The object is written even when both lists are absent, so an empty "modalities" object
    // decodes back to a present value rather than to nullopt. Cost and limit below follow the same
    // pattern.
    if (m.modalities) {
        Json mods = Json::object();
        auto list = [](const QList<Modality> &l) {
            Json a = Json::array();
            for (Modality x : l)
                a.push_back(toString(x));
            return a;
        };
        if (m.modalities->input)
            mods["input"] = list(*m.modalities->input);
        if (m.modalities->output)
            mods["output"] = list(*m.modalities->output);
        j["modalities"] = std::move(mods);
    }
    json::put(j, "open_weights", m.openWeights);
    if (m.cost) {
        Json cost = Json::object();
        json::put(cost, "input", m.cost->input);
        json::put(cost, "output", m.cost->output);
        json::put(cost, "cache_read", m.cost->cacheRead);
        json::put(cost, "cache_write", m.cost->cacheWrite);
        j["cost"] = std::move(cost);
    }
    if (m.limit) {
        Json limit = Json::object();
        json::put(limit, "context", m.limit->context);
        json::put(limit, "output", m.limit->output);
        j["limit"] = std::move(limit);
    }
    return j;
}

Json encodeProvider(const Provider &p)
{
    Json j = Json::object();
    j["id"] = p.id;
    // An absent list writes no key, while an empty one writes [], which keeps the two apart when
    // the text is decoded again.
    if (p.env) {
        Json env = Json::array();
        for (const QString &e : *p.env)
            env.push_back(e);
        j["env"] = std::move(env);
    }
    json::put(j, "npm", p.npm);
    json::put(j, "api", p.api);
    j["name"] = p.name;
    json::put(j, "doc", p.doc);
    Json models = Json::object();
    // Written under the map's key, not the model's id, so that entries where the two differ keep
    // their place.
    for (auto it = p.models.cbegin(); it != p.models.cend(); ++it)
        models[it.key().toStdString()] = encodeModel(it.value());
    j["models"] = std::move(models);
    return j;
}

} // namespace

const QUrl &ModelCardClient::defaultURL()
{
    static const QUrl url(QStringLiteral("https://models.dev/api.json"));
    return url;
}

ModelCardClient ModelCardClient::decode(QByteArrayView document)
{
    // Declared outside the try block so that the handlers can still read how far decoding got. It
    // is empty while the text is being parsed, so a syntax error carries no provider or model.
    Position at;
    try {
        const Json root = json::parse(std::string_view(document.data(), size_t(document.size())));
        if (!root.is_object())
            throw typeMismatch({}, "Dictionary", root);
        QMap<QString, Provider> providers;
        for (auto it = root.begin(); it != root.end(); ++it) {
            // Must be set before decodeProvider is called, for the same reason as the model key
            // inside it.
            at.provider = keyText(it.key());
            providers.insert(at.provider, decodeProvider(it.value(), at));
        }
        return ModelCardClient(std::move(providers));
    } catch (const DecodingError &e) {
        throw ModelCardError::decodingError(e.message() + at.describe());
    } catch (const nlohmann::json::exception &e) {
        // Exceptions of the JSON library itself are converted here as well, so callers need to
        // handle only one error type for a bad document.
        throw ModelCardError::decodingError(QString::fromUtf8(e.what()) + at.describe());
    }
}

QByteArray ModelCardClient::encode() const
{
    Json root = Json::object(); // std::map underneath: keys come out sorted
    for (auto it = providers.cbegin(); it != providers.cend(); ++it)
        root[it.key().toStdString()] = encodeProvider(it.value());
    // Indents by two spaces and writes non-ASCII text as it is. The replace handler substitutes
    // invalid UTF-8, where the library's default would throw.
    const std::string text = root.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}


ModelCardClient ModelCardClient::load(const QString &filePath)
{
    QFileInfo info(filePath);
    if (!info.exists() || !info.isFile())
        throw ModelCardError::fileNotFound(filePath);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw ModelCardError::fileNotFound(filePath);
    // Checked before reading, so an oversized file never reaches memory. The limit is inclusive: a
    // file of exactly 33554432 bytes is still read.
    if (file.size() > maxDocumentBytes)
        throw ModelCardError::decodingError(
            QStringLiteral("The catalogue file is larger than %1 bytes.").arg(maxDocumentBytes));
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own and may return only part of the data; without this
    // check a read error would surface as malformed JSON.
    if (file.error() != QFileDevice::NoError)
        throw ModelCardError::fileNotFound(filePath);
    return decode(bytes);
}

void ModelCardClient::save(const QString &filePath) const
{
    // Encoding comes first, so a failure there leaves the file system untouched.
    const QByteArray bytes = encode();
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Could not write %1: %2").arg(filePath, file.errorString()));
    // A short write counts as failure too. The reason is copied before cancelWriting so that the
    // call cannot alter the text.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Error(QStringLiteral("Could not write %1: %2").arg(filePath, reason));
    }
    // Only commit puts the new content in place of the old file; until then the data sits in a
    // temporary file. Late write errors show up here.
    if (!file.commit())
        throw Error(QStringLiteral("Could not write %1: %2").arg(filePath, file.errorString()));
}

std::optional<Provider> ModelCardClient::provider(const QString &id) const
{
    auto it = providers.constFind(id);
    if (it == providers.cend())
        return std::nullopt;
    return *it;
}

QList<Model> ModelCardClient::models(const QString &providerId) const
{
    auto it = providers.constFind(providerId);
    if (it == providers.cend())
        return {};
    // The models come in the order of their catalogue keys. An unknown provider and one without
    // models both give an empty list.
    return it->models.values();
}

QList<std::pair<Provider, Model>> ModelCardClient::search(const QString &query) const
{
    // Both sides are lowered before comparing. An empty query matches every model, because every
    // string contains the empty one.
    const QString needle = query.toLower();
    QList<std::pair<Provider, Model>> found;
    for (const Provider &p : providers) {
        for (const Model &m : p.models) {
            // A model is added once even if both id and name match. Each hit carries its own copy
            // of the provider, and hits follow provider key, then model key; the provider's name
            // is not searched.
            if (m.id.toLower().contains(needle) || m.name.toLower().contains(needle))
                found.append({p, m});
        }
    }
    return found;
}

} // namespace velmora::modelcard

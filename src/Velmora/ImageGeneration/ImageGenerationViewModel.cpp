/*
 * Shows the stored image generations of one store as a list, oldest first, loaded page by page
 * from the newest end, and runs new generations. A request passes from startGeneration through
 * runGeneration to generate; the answer is written by storeGeneration and then appended to the
 * open screens that use the same store. The lists of open screens and running generations are
 * shared by the whole process and have no lock, so this code belongs on the main thread. A
 * generation may outlive its screen: after its wait it works from locals and checks the shared
 * alive flag before it emits on the screen.
 */
#include "Velmora/ImageGeneration/ImageGenerationViewModel.h"

#include "Foundation/Json.h"
#include "Foundation/Logger.h"
#include "LLMClients/AppError.h"
#include "LLMClients/ImageClient.h"
#include "LLMClients/ImageGenerationPayload.h"
#include "LLMClients/LLMClient.h"
#include "Velmora/Persistence/StoredFile.h"
#include "Velmora/Persistence/StoredImage.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredFileReader.h"
#include "Velmora/Preferences/FileHelper.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Components/FileImageItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QQmlEngine>

#include <algorithm>

namespace velmora {

namespace {

const Logger &logger()
{
    static const Logger log(QStringLiteral("ImageGeneration"));
    return log;
}

QString defaultImagesFolder()
{
    // Without a documents folder the result is empty, and acceptedPath and displayUrl then refuse
    // any url.
    const auto base = FileHelper::baseDirectory(FileHelper::BaseDirectory::documents);
    return base ? QDir(*base).filePath(FileHelper::imagesFolder) : QString();
}

bool isNoService(const std::exception &error)
{
    // The cast is made on the pointer, so an error of another type gives null here and does not
    // throw std::bad_cast.
    const auto *app = dynamic_cast<const AppError *>(&error);
    return app && app->kind() == AppError::Kind::NoServiceFound;
}

// Thrown by storeGeneration when an answer holds no decodable image; generate passes its text on
// through errorOccurred.
class NoImageError : public Error {
public:
    NoImageError()
        : Error(QCoreApplication::translate("ImageGenerationViewModel", "The service sent no image that could be read."))
    {
    }
};

// The screens open now (there may be none: a generation outlives the screen
// that started it) and the generations under way, by store. Main thread.
QList<ImageGenerationViewModel *> &openScreens()
{
    static QList<ImageGenerationViewModel *> models;
    return models;
}

QHash<const ManagedObjectContext *, int> &runningGenerations()
{
    static QHash<const ManagedObjectContext *, int> running;
    return running;
}

} // namespace

// One generation under way in a store, from its start to its end.
class ImageGenerationViewModel::Run {
public:
    explicit Run(const ManagedObjectContext *store) : m_store(store) { change(+1); }
    // Covers the ways out of generate that do not reach its own call of end().
    ~Run() { end(); }
    void end()
    {
        // The exchange lets end() take effect once: generate calls it early, and the destructor's
        // later call then changes nothing.
        if (std::exchange(m_running, false))
            change(-1);
    }

private:
    void change(int delta)
    {
        int &count = runningGenerations()[m_store];
        const bool before = count > 0;
        count += delta;
        if (count == 0)
            runningGenerations().remove(m_store);
        if ((count > 0) != before)
            for (ImageGenerationViewModel *model : std::as_const(openScreens()))
                if (&model->context() == m_store)
                    Q_EMIT model->sendingChanged();
    }

    const ManagedObjectContext *m_store;
    bool m_running = true;
};

StoredImageFile::StoredImageFile(std::optional<QUuid> id, int index, QObject *parent)
    : QObject(parent), m_id(id), m_index(index)
{
}

void StoredImageFile::setImageData(const QByteArray &data)
{
    m_data = data;
    Q_EMIT imageDataChanged();
}

ImageGenerationViewModel::ImageGenerationViewModel(QObject *parent)
    : ImageGenerationViewModel(ImageGenerationServices{}, parent)
{
}

ImageGenerationViewModel::ImageGenerationViewModel(ImageGenerationServices services, QObject *parent)
    : QAbstractListModel(parent), m_services(std::move(services))
{
    // An empty folder in the services means "use the default"; tests for emptiness elsewhere
    // therefore concern a default that could not be found.
    if (m_services.imagesFolder.isEmpty())
        m_services.imagesFolder = defaultImagesFolder();
    // The count is announced from the model's own signals, so the methods that insert, remove or
    // reset rows need not emit countChanged themselves.
    connect(this, &QAbstractItemModel::rowsInserted, this, &ImageGenerationViewModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ImageGenerationViewModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ImageGenerationViewModel::countChanged);
    openScreens().append(this);
}

ImageGenerationViewModel::~ImageGenerationViewModel()
{
    // Leaving the list keeps a generation that ends later from appending to a destroyed screen.
    // The alive flag serves the coroutines this screen started: they hold a shared copy of it and
    // can read it after the screen is gone.
    openScreens().removeOne(this);
    *m_alive = false;
}

bool ImageGenerationViewModel::sending() const
{
    // Counts by store and not by screen: a screen opened while another one's generation runs in
    // the same store reports sending as well.
    return runningGenerations().value(&context()) > 0;
}

ManagedObjectContext &ImageGenerationViewModel::context() const
{
    return m_services.context ? *m_services.context : defaultViewContext();
}

StoredFileReader &ImageGenerationViewModel::fileReader() const
{
    // Made at the first request for files and kept from then on, tied to the database of the
    // context in use at that moment.
    if (!m_fileReader)
        m_fileReader = std::make_unique<StoredFileReader>(context().database());
    return *m_fileReader;
}

int ImageGenerationViewModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows, and a valid parent is itself a row without
    // children.
    return parent.isValid() ? 0 : int(m_messages.size());
}

// Decides how a row is shown. A "user" row needs no parameters; an "images" row whose parameters
// cannot be read is hidden, as is a row of another role. Urls take precedence: a row with at least
// one is shown by urls, otherwise by its stored files.
ImageGenerationViewModel::Kind ImageGenerationViewModel::kindOf(const StoredImage &row)
{
    const QString role = row.role().value_or(QString());
    if (role == QLatin1String("user"))
        return Kind::user;
    if (role != QLatin1String("images") || !paramsOf(row))
        return Kind::hidden;
    return row.urls().isEmpty() ? Kind::files : Kind::urls;
}

// Gives the model first and the prompt second; data() relies on that order for ModelRole and
// PromptRole. No value means that the parameters are missing or fit neither known form, which
// makes kindOf hide an "images" row.
std::optional<std::pair<QString, QString>> ImageGenerationViewModel::paramsOf(const StoredImage &row)
{
    const auto params = row.params();
    if (!params)
        return std::nullopt;
    try {
        const OrderedJson json = json::parseOrdered(params->toUtf8());
        // The simple form is tried first, and a decoding error there leads to the older payload.
        // Text that is not JSON, or that fits neither form, ends in the outer catch.
        try {
            const SimpleImageParams simple = SimpleImageParams::fromJson(json);
            return std::make_pair(simple.model, simple.prompt);
        } catch (const DecodingError &) {
            const ImageGenerationPayload older = ImageGenerationPayload::fromJson(json);
            return std::make_pair(older.model, older.prompt);
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QVariant ImageGenerationViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_messages.size()))
        return {};
    const StoredImage &row = *m_messages[size_t(index.row())];
    switch (role) {
    case IdRole: return row.id() ? row.id()->toString(QUuid::WithoutBraces) : QString();
    case KindRole: {
        switch (kindOf(row)) {
        case Kind::user: return QStringLiteral("user");
        case Kind::urls: return QStringLiteral("urls");
        case Kind::files: return QStringLiteral("files");
        case Kind::hidden: return QStringLiteral("hidden");
        }
        return {};
    }
    case PromptRole: {
        if (kindOf(row) == Kind::user)
            return row.prompt().value_or(QString());
        const auto params = paramsOf(row);
        return params ? params->second : QString();
    }
    case ModelRole: {
        const auto params = paramsOf(row);
        return params ? params->first : QString();
    }
    case DateRole: return QDateTime::fromSecsSinceEpoch(row.createdAt());
    // Zero for a row that touch() has not marked yet.
    case RevisionRole: return m_revisions.value(&row);
    case RowKeyRole: {
        // The key is handed out at the first request and belongs to the row object, not to its
        // position, so it stays the same when older rows are inserted above. The counter only
        // rises, so the key of a removed row is not given to another.
        auto key = m_keys.find(&row);
        if (key == m_keys.end())
            key = m_keys.insert(&row, ++m_lastKey);
        return *key;
    }
    case UrlsRole: {
        QStringList urls;
        for (const QUrl &url : row.urls())
            urls.append(url.toString());
        return urls;
    }
    default: return {};
    }
}

QHash<int, QByteArray> ImageGenerationViewModel::roleNames() const
{
    return {{IdRole, "rowId"}, {KindRole, "kind"}, {PromptRole, "prompt"},
            {ModelRole, "model"}, {DateRole, "date"},  {UrlsRole, "urls"}, {RevisionRole, "revision"},
            {RowKeyRole, "rowKey"}};
}

// Reads up to pageSize rows older than the given key, or the newest ones without a key. The query
// runs newest first so that the limit cuts off the old end; the result is then reversed into the
// list's order, oldest first.
std::vector<std::shared_ptr<StoredImage>> ImageGenerationViewModel::fetchPage(const std::optional<Key> &before) const
{
    FetchRequest request = StoredImage::fetchRequest();
    // createdAt holds whole seconds, so several rows can share one value. The id as second sort
    // key gives those rows a fixed order, which the predicate below needs to continue in the
    // middle of a second.
    request.sortDescriptors = {{"createdAt", false}, {"id", false}};
    request.fetchLimit = pageSize;
    if (before) {
        Predicate older = Predicate::less("createdAt", QVariant::fromValue(before->createdAt));
        if (before->id) {
            // Continues within the second where the last page stopped; an empty id counts as older
            // than any id. After the key (100, B), the page takes rows of second 99 and before,
            // and of second 100 those with an id below B or with none.
            const Predicate sameSecond = Predicate::equal("createdAt", QVariant::fromValue(before->createdAt));
            older = older
                || (sameSecond && (Predicate::less("id", QVariant::fromValue(*before->id)) || Predicate::isNull("id")));
        }
        request.predicate = older;
    }
    try {
        auto rows = context().fetch<StoredImage>(request);
        std::reverse(rows.begin(), rows.end());
        return rows;
    } catch (const std::exception &error) {
        // A failed read is logged and looks to the callers like an empty page.
        VLOG_ERROR(logger(), QStringLiteral("[image] a page could not be read: ") + errorMessage(error));
        return {};
    }
}

void ImageGenerationViewModel::loadLatestMessages()
{
    // Fetched before the reset begins, so that no query runs while the views are between two
    // states.
    auto page = fetchPage(std::nullopt);
    beginResetModel();
    m_messages = std::move(page);
    m_keys.clear();
    // The place from which loadPreviousMessages goes on: the key of the oldest row loaded.
    m_oldest = m_messages.empty() ? std::nullopt
                                  : std::optional<Key>(Key{m_messages.front()->createdAt(), m_messages.front()->id()});
    endResetModel();
    // A full page is taken as a sign that there may be more. If the store holds exactly pageSize
    // rows, the flag is set all the same, and the next load finds an empty page and clears it.
    setCanLoadPrevious(int(m_messages.size()) == pageSize);
}

// Puts the next older page on top of the list and returns the number of rows added, 0 when nothing
// was loaded or nothing older was found.
int ImageGenerationViewModel::loadPreviousMessages()
{
    if (!m_oldest)
        return 0;
    auto page = fetchPage(m_oldest);
    setCanLoadPrevious(int(page.size()) == pageSize);
    if (page.empty())
        return 0;
    // Kept as a key of its own and not read from the first row of the list, so deleting that row
    // does not move the point where paging goes on.
    m_oldest = Key{page.front()->createdAt(), page.front()->id()};
    const int count = int(page.size());
    beginInsertRows({}, 0, count - 1);
    m_messages.insert(m_messages.begin(), page.begin(), page.end());
    endInsertRows();
    // Sent after endInsertRows, when the new rows are already in the list; a view can use the
    // count to hold its scroll position.
    Q_EMIT previousLoaded(count);
    return count;
}

void ImageGenerationViewModel::setCanLoadPrevious(bool can)
{
    if (can == m_canLoadPrevious)
        return;
    m_canLoadPrevious = can;
    Q_EMIT canLoadPreviousChanged();
}

// Asks the routed client for images, stores them and shows them. The arguments are taken by value
// because the coroutine uses them after it has been suspended. A missing service is thrown to the
// caller; other standard exceptions end as insufficientQuota or errorOccurred, or in the log when
// the screen is gone.
QCoro::Task<> ImageGenerationViewModel::generate(QString prompt, QString model, std::optional<QUuid> providerId)
{
    // Everything the generation needs after its answer is taken now: the
    // screen may be gone by then, and the answer is stored all the same.
    ManagedObjectContext *store = &context();
    const std::shared_ptr<bool> alive = m_alive;
    Run run(store);
    QString source;
    bool clientFound = false;
    std::exception_ptr failure;
    try {
        const LLMRouter router = m_services.loadRouter ? m_services.loadRouter() : LLMRouter::load();
        std::shared_ptr<ImageClient> client = router.client<ImageClient>(model, providerId);
        if (!client)
            throw AppError::noServiceFound();
        clientFound = true;
        // The name goes with a later error message. A client that is not an LLMClient leaves it
        // empty.
        if (const auto *chat = dynamic_cast<const LLMClient *>(client.get()))
            source = chat->name();
        // The screen may be destroyed during this wait, so the lines after it use locals, and
        // members only once alive has been checked.
        const QList<GeneratedImage> images = co_await client->generateImages(prompt, model);
        const std::shared_ptr<StoredImage> row = storeGeneration(*store, images, prompt, model);
        // Goes to the screens open now, which may include ones opened during the wait and may lack
        // the one that started the generation.
        for (ImageGenerationViewModel *screen : std::as_const(openScreens()))
            if (&screen->context() == store)
                screen->appendStored(row);
    } catch (...) {
        // The exception is kept and handled below, after run.end(), so a slot that reacts to an
        // error signal no longer finds this generation counted in sending().
        failure = std::current_exception();
    }
    run.end();
    if (!failure)
        co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        // Comes before the alive check because it emits nothing; runGeneration makes that check
        // itself before it emits noService.
        if (isNoService(error))
            throw;
        if (!*alive) {
            VLOG_WARNING(logger(), QStringLiteral("[image] a generation whose screen was closed failed: ")
                                       + errorMessage(error));
            co_return;
        }
        if (isInsufficientQuota(error))
            Q_EMIT insufficientQuota();
        else
            Q_EMIT errorOccurred(clientFound ? source : QString(), errorMessage(error));
    }
}

std::shared_ptr<StoredImage> ImageGenerationViewModel::storeGeneration(ManagedObjectContext &store,
                                                                   const QList<GeneratedImage> &images,
                                                                   const QString &prompt, const QString &model)
{
    // Written in the simple form, the one that paramsOf tries first when the row is read back.
    const QString params = QString::fromUtf8(json::dump(SimpleImageParams{model, prompt}.toJson()));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto row = store.insertNew<StoredImage>();
    row->setId(QUuid::createUuid());
    row->setCreatedAt(now.toSecsSinceEpoch());
    row->setRole(QStringLiteral("images"));
    row->setPrompt(prompt);
    row->setParams(params);
    // The row comes first and its files follow, so a size of 1 further down means that no image
    // could be decoded.
    std::vector<std::shared_ptr<ManagedObject>> inserted{row};
    for (qsizetype i = 0; i < images.size(); ++i) {
        // Without the abort option, characters outside the alphabet would be skipped and damaged
        // text would yield wrong bytes. Empty text decodes without error to no bytes, hence the
        // separate test for it below.
        const auto bytes = QByteArray::fromBase64Encoding(images[i].base64Data.toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
        // An image that does not decode is left out; the others keep their positions.
        if (!bytes || images[i].base64Data.isEmpty())
            continue;
        auto file = store.insertNew<StoredFile>();
        file->setId(QUuid::createUuid());
        file->setData(*bytes);
        file->setDate(now);
        // The position in the answer, not a running count: of three images with the second
        // unreadable, the stored indexes are 0 and 2.
        file->setIndex(qint16(i));
        file->setImage(row);
        inserted.push_back(file);
    }
    const auto dropInserted = [&] {
        // Goes backwards, so the files are dropped before the row they refer to.
        for (auto it = inserted.rbegin(); it != inserted.rend(); ++it)
            store.deleteObject(**it);
    };
    if (inserted.size() == 1) {
        dropInserted();
        throw NoImageError();
    }
    try {
        // The row and its files are passed to one save, and callers receive the row only after it
        // has succeeded.
        store.save(inserted);
    } catch (...) {
        // Nothing of a failed generation stays behind for a later save to write.
        dropInserted();
        throw;
    }
    return row;
}

void ImageGenerationViewModel::appendStored(const std::shared_ptr<StoredImage> &row)
{
    // Compares the objects, not their ids. A row that is already listed is neither added again nor
    // announced by generated().
    if (std::find(m_messages.begin(), m_messages.end(), row) != m_messages.end())
        return;
    const int at = int(m_messages.size());
    beginInsertRows({}, at, at);
    m_messages.push_back(row);
    endInsertRows();
    Q_EMIT generated();
}

void ImageGenerationViewModel::startGeneration(const QString &prompt, const QString &model, const QString &providerId)
{
    const QUuid id = QUuid::fromString(providerId);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The alive flag is passed as a copy because the screen may be gone when the task
    // ends.
    runGeneration(prompt, model, id.isNull() ? std::nullopt : std::optional<QUuid>(id), m_alive);
}

// The end of the chain for a generation that nobody awaits: what generate rethrows is caught here
// and turned into noService. The flag is a parameter, and so lives in the coroutine's frame,
// because m_alive cannot be read once the screen is destroyed.
QCoro::Task<> ImageGenerationViewModel::runGeneration(QString prompt, QString model, std::optional<QUuid> providerId,
                                                      std::shared_ptr<bool> alive)
{
    try {
        co_await generate(prompt, model, providerId);
    } catch (const std::exception &) {
        if (*alive)
            Q_EMIT noService();
    }
}

// Returns one object for each stored file of the row, with its id and index set. The bytes are
// delivered separately through a callback, and imageDataChanged tells a tile when they are there.
// A row out of range or a failed read gives an empty list.
QVariantList ImageGenerationViewModel::filesOf(int row, QObject *holder) const
{
    if (row < 0 || row >= int(m_messages.size()))
        return {};
    std::vector<StoredFileReader::Entry> entries;
    try {
        entries = fileReader().filesOf(*m_messages[size_t(row)]);
    } catch (const std::exception &error) {
        VLOG_ERROR(logger(), QStringLiteral("[image] files could not be read: ") + errorMessage(error));
        return {};
    }
    // A view that is used again for another row gives up the files it held
    // (once its tiles have let go of them).
    if (holder) {
        // Direct children only, so file objects held by views nested inside the holder are left
        // alone.
        for (auto *earlier : holder->findChildren<StoredImageFile *>(Qt::FindDirectChildrenOnly))
            earlier->deleteLater();
    }
    QVariantList list;
    for (const auto &entry : entries) {
        // The holder (the row's view) owns the objects: their bytes go with it.
        auto *file = new StoredImageFile(entry.id, entry.index, holder);
        // Keeps the QML engine from collecting an object that it received through an invokable
        // call; its life is tied to the holder instead.
        QQmlEngine::setObjectOwnership(file, QQmlEngine::CppOwnership);
        fileReader().readData(entry.storeId, file, [file](const QByteArray &bytes) { file->setImageData(bytes); });
        list.append(QVariant::fromValue<QObject *>(file));
    }
    return list;
}

// Finds the row by its RowKeyRole value, which still fits after rows were inserted or removed
// above it, where a remembered row number would not. The key of a removed row finds nothing and
// gives an empty list.
QVariantList ImageGenerationViewModel::filesOfKey(int key, QObject *holder) const
{
    for (size_t row = 0; row < m_messages.size(); ++row)
        if (m_keys.value(m_messages[row].get()) == key)
            return filesOf(int(row), holder);
    return {};
}

// The gate for the methods that delete, save or copy a file named by a url: no value means that
// the file must be left alone. It takes the url as it stands, whereas displayUrl looks up only the
// file name in today's folder.
std::optional<QString> ImageGenerationViewModel::acceptedPath(const QString &url) const
{
    if (m_services.imagesFolder.isEmpty())
        return std::nullopt;
    return FileHelper::acceptedImagePath(QUrl(url), {m_services.imagesFolder});
}

QUrl ImageGenerationViewModel::displayUrl(const QString &url) const
{
    // Files once stored under "images" are shown from today's images folder,
    // by name; anything else shows nothing rather than reading another file.
    const QUrl listed(url);
    const QString name = QFileInfo(listed.path()).fileName();
    if (!url.contains(QLatin1String("images")) || name.isEmpty() || m_services.imagesFolder.isEmpty())
        return {};
    const QString candidate = QDir(m_services.imagesFolder).filePath(name);
    const auto accepted = FileHelper::acceptedImagePath(QUrl::fromLocalFile(candidate), {m_services.imagesFolder});
    return accepted ? QUrl::fromLocalFile(*accepted) : QUrl();
}

void ImageGenerationViewModel::touch(int row)
{
    // Raised before dataChanged, so a view that reads RevisionRole in response gets the new
    // number. The row must be in range; callers check it.
    ++m_revisions[m_messages[size_t(row)].get()];
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at);
}

void ImageGenerationViewModel::removeRow(int row)
{
    beginRemoveRows({}, row, row);
    // Both tables use the row's address as key, so the entries go while the row is still held.
    // Left behind, they could be taken for those of a new row created at the same address.
    m_revisions.remove(m_messages[size_t(row)].get());
    m_keys.remove(m_messages[size_t(row)].get());
    m_messages.erase(m_messages.begin() + row);
    endRemoveRows();
}

void ImageGenerationViewModel::deleteRow(int row)
{
    if (row < 0 || row >= int(m_messages.size()))
        return;
    // Holds the row itself: the list gives up its pointer in the loop below, which goes on reading
    // the target's id.
    const std::shared_ptr<StoredImage> target = m_messages[size_t(row)];
    try {
        if (const auto id = target->id()) {
            // One statement, files with it; nothing stays pending when it fails.
            FetchRequest request = StoredImage::fetchRequest();
            request.predicate = Predicate::equal("id", QVariant::fromValue(*id));
            context().batchDelete(request);
        } else {
            context().deleteObject(*target);
            context().save({target});
        }
    } catch (const std::exception &error) {
        Q_EMIT errorOccurred(QString(), errorMessage(error));
        return;
    }
    // Every row with that id goes (two rows without an id count as the same).
    for (int i = int(m_messages.size()) - 1; i >= 0; --i) {
        // The loop runs from the end, so a removal does not shift the rows still to be looked at.
        if (m_messages[size_t(i)] == target || m_messages[size_t(i)]->id() == target->id())
            removeRow(i);
    }
}

void ImageGenerationViewModel::deleteFiles(int row, const QVariantList &files, bool removesAll)
{
    if (row < 0 || row >= int(m_messages.size()))
        return;
    if (removesAll) {
        // Without files the row would have nothing left to show, so it is deleted as a whole.
        deleteRow(row);
        return;
    }
    try {
        for (const QVariant &value : files) {
            auto *file = qobject_cast<StoredImageFile *>(value.value<QObject *>());
            // Values that are not file objects, and files without an id, are passed over, since
            // the delete request selects by id.
            if (!file || !file->uuid())
                continue;
            FetchRequest request = StoredFile::fetchRequest();
            request.predicate = Predicate::equal("id", QVariant::fromValue(*file->uuid()));
            context().batchDelete(request);
        }
    } catch (const std::exception &error) {
        Q_EMIT errorOccurred(QString(), errorMessage(error));
        return;
    }
    // The row object itself is unchanged; the raised revision is what shows that its files differ
    // now.
    touch(row);
}

void ImageGenerationViewModel::deleteUrl(int row, const QString &url)
{
    if (row < 0 || row >= int(m_messages.size()))
        return;
    const std::shared_ptr<StoredImage> target = m_messages[size_t(row)];
    const QList<QUrl> before = target->urls();
    QList<QUrl> kept;
    for (const QUrl &listed : before) {
        // Compares in the toString form that UrlsRole hands out, so the text a view received
        // matches again. A url listed twice loses both entries.
        if (listed.toString() != url)
            kept.append(listed);
    }
    try {
        if (kept.isEmpty()) {
            deleteRow(row);
        } else {
            target->setUrls(kept);
            context().save({target});
            touch(row);
        }
    } catch (const std::exception &error) {
        // Puts the old list back into the object, so the row goes on showing what the store still
        // holds and no later save writes the change. The return below leaves the image file in
        // place.
        target->setUrls(before);
        Q_EMIT errorOccurred(QString(), errorMessage(error));
        return;
    }
    // Only a file of our own images folder is removed; a row naming any other
    // path loses the entry and leaves the file alone.
    if (const auto path = acceptedPath(url)) {
        if (!QFile::remove(*path))
            VLOG_WARNING(logger(), QStringLiteral("Failed to delete file: ") + *path);
    }
}

// Returns true only when the copy was made. A refused url or an empty destination gives false
// without a message; a failed copy is also reported through errorOccurred.
bool ImageGenerationViewModel::saveUrl(const QString &url, const QString &destination)
{
    const auto path = acceptedPath(url);
    if (!path || destination.isEmpty())
        return false;
    if (!QFile::copy(*path, destination)) {
        VLOG_WARNING(logger(), QStringLiteral("Failed to copy file: ") + destination);
        Q_EMIT errorOccurred(QString(), QCoreApplication::translate("ImageGenerationViewModel",
                                                                     "The image could not be saved there."));
        return false;
    }
    return true;
}

void ImageGenerationViewModel::saveUrlAs(const QString &url)
{
    // Checked before the dialog opens, so the user is not asked for a place for a file that would
    // be refused afterwards.
    const auto path = acceptedPath(url);
    if (!path)
        return;
    const QString destination = QFileDialog::getSaveFileName(
        nullptr, QCoreApplication::translate("ImageGenerationViewModel", "Save"),
        QDir::home().filePath(QFileInfo(*path).fileName()));
    // An empty name means that the dialog was cancelled.
    if (!destination.isEmpty())
        saveUrl(url, destination);
}

// Makes a copy in the private drag folder and returns its url, so whatever the drop target does
// with the file, the stored image stays as it is. An empty url means that there is nothing to
// drag: the url was refused or the copy failed.
QUrl ImageGenerationViewModel::dragCopy(const QString &url)
{
    const auto path = acceptedPath(url);
    if (!path)
        return {};
    const QString folder = FileImageItem::privateDragFolder();
    const QFileInfo info(*path);
    // A name of its own each time: two images of one name never hand over the same file.
    const QString target = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('-')
                                                 + info.fileName());
    if (!QFile::copy(*path, target))
        return {};
    return QUrl::fromLocalFile(target);
}

} // namespace velmora

/*
 * Presents a set of streaming answers to a Qt view as rows. setResponses swaps in the set and
 * connects to each answer's change signals; data keeps no copy of what is shown but works out a
 * SuggestionRow from the answer whenever a role is read. A change in an answer therefore only has
 * to report dataChanged for its row, and the view reads the new state back.
 */
#include "Velmora/AutoCompletion/SuggestionListModel.h"

#include <QCoreApplication>

namespace velmora {

// Line and cell are chosen separately, so a row can show text and still spin: an answer in
// progress whose reply so far is "send you" gets Line::reply and Cell::progress. For the line, a
// reply wins over reasoning and reasoning over an error.
SuggestionRow SuggestionRow::of(const CompletionResponse &response)
{
    SuggestionRow row;
    if (response.completion()) {
        row.line = Line::reply;
        row.text = response.completion()->toString();
    } else if (response.thinking()) {
        row.line = Line::thinking;
        row.text = QCoreApplication::translate("SuggestionItem", "Thinking ...");
    } else if (response.lastError()) {
        row.line = Line::error;
        row.text = *response.lastError();
    }
    row.model = response.model().value_or(QString());
    // Activity is tested first, so the insert arrow waits until the answer has stopped running.
    if (CompletionResponse::isActive(response.status()))
        row.cell = Cell::progress;
    else if (response.completion() && !response.completion()->isEmpty())
        row.cell = Cell::insert;
    else if (response.lastError())
        row.cell = Cell::info;
    return row;
}

SuggestionListModel::SuggestionListModel(QObject *parent) : QAbstractListModel(parent) {}

void SuggestionListModel::setResponses(std::vector<std::shared_ptr<CompletionResponse>> responses)
{
    beginResetModel();
    // The old answers may live on through other shared pointers. Without this their signals would
    // still reach the model, and an answer in both sets would be connected twice.
    for (const auto &response : m_responses)
        disconnect(response.get(), nullptr, this, nullptr);
    m_responses = std::move(responses);
    for (size_t i = 0; i < m_responses.size(); ++i) {
        CompletionResponse *response = m_responses[i].get();
        // The row is looked up when the signal comes; the captured pointer is only compared with
        // the answers now held.
        connect(response, &CompletionResponse::updates, this, [this, response] {
            for (size_t row = 0; row < m_responses.size(); ++row)
                if (m_responses[row].get() == response)
                    Q_EMIT dataChanged(index(int(row)), index(int(row)));
        });
        for (auto signal : {&CompletionResponse::statusChanged, &CompletionResponse::lastErrorChanged,
                            &CompletionResponse::modelChanged})
            connect(response, signal, this, [this, response] {
                for (size_t row = 0; row < m_responses.size(); ++row)
                    if (m_responses[row].get() == response)
                        Q_EMIT dataChanged(index(int(row)), index(int(row)));
            });
    }
    endResetModel();
    Q_EMIT countChanged();
}

int SuggestionListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_responses.size());
}

QVariant SuggestionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_responses.size()))
        return {};
    const SuggestionRow row = SuggestionRow::of(*m_responses[size_t(index.row())]);
    switch (role) {
    case LineRole:
        return int(row.line);
    case TextRole:
        return row.text;
    case ModelRole:
        return row.model;
    case CellRole:
        return int(row.cell);
    default:
        return {};
    }
}

QHash<int, QByteArray> SuggestionListModel::roleNames() const
{
    return {{LineRole, "line"}, {TextRole, "text"}, {ModelRole, "modelName"}, {CellRole, "cell"}};
}

} // namespace velmora

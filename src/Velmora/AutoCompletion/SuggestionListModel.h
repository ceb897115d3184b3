#pragma once

// The answers the suggestion window lists, one row per model's answer, each
// row following its answer as it streams: the main line (the reply; else
// "Thinking ..." while only reasoning came; else the error), the model name,
// and the status cell (a spinner while in progress, the insert arrow for a
// finished reply, the info symbol for an error).

#include "Velmora/Providers/CompletionResponse.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace velmora {

struct SuggestionRow {
    enum class Line { none, reply, thinking, error };
    enum class Cell { none, progress, insert, info };
    Line line = Line::none;
    QString text;  // of the main line
    QString model; // empty without one
    Cell cell = Cell::none;
    friend bool operator==(const SuggestionRow &, const SuggestionRow &) = default;

    static SuggestionRow of(const CompletionResponse &response);
};

class SuggestionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The suggestion window makes it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { LineRole = Qt::UserRole + 1, TextRole, ModelRole, CellRole };

    explicit SuggestionListModel(QObject *parent = nullptr);

    void setResponses(std::vector<std::shared_ptr<CompletionResponse>> responses);
    const std::vector<std::shared_ptr<CompletionResponse>> &responses() const { return m_responses; }
    int count() const { return int(m_responses.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    std::vector<std::shared_ptr<CompletionResponse>> m_responses;
};

} // namespace velmora

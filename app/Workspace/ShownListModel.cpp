/*
 * Presents chosen rows of another list model by translating row numbers both ways: shown_ leads
 * from here to the source, placeOf_ back. Show fills both in one reset, and reads and change
 * signals pass through them. The numbers hold only while the source's rows stay put, so a
 * structural change there empties this list until Show is called again.
 */
#include "app/Workspace/ShownListModel.h"

namespace Vantrel::App::Workspace {

using Desktop::ViewModels::ObjectListModelBase;

ShownListModel::ShownListModel(ObjectListModelBase& source, QObject* parent) : ListModel(parent), source_(source) {
    connect(&source_, &QAbstractItemModel::dataChanged, this, &ShownListModel::SourceChanged);
    // The source's rows moved under this list: it shows nothing until told again.
    connect(&source_, &QAbstractItemModel::modelReset, this, &ShownListModel::SourceReset);
    connect(&source_, &QAbstractItemModel::rowsInserted, this, &ShownListModel::SourceReset);
    connect(&source_, &QAbstractItemModel::rowsRemoved, this, &ShownListModel::SourceReset);
    connect(&source_, &QAbstractItemModel::rowsMoved, this, &ShownListModel::SourceReset);
}

int ShownListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant ShownListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= rowCount())
        return {};
    return source_.data(source_.index(shown_[size_t(index.row())]), role);
}

QHash<int, QByteArray> ShownListModel::roleNames() const { return source_.roleNames(); }

QObject* ShownListModel::get(int row) const {
    return row >= 0 && row < rowCount() ? source_.get(shown_[size_t(row)]) : nullptr;
}

int ShownListModel::indexOf(QObject* row) const {
    // A source row past the end of placeOf_ counts as not shown, as the map has the size the
    // source had at the last Show.
    const int at = row ? source_.IndexOf(row) : -1;
    return at >= 0 && at < int(placeOf_.size()) ? placeOf_[size_t(at)] : -1;
}

void ShownListModel::Show(std::vector<int> sourceRows) {
    beginResetModel();
    shown_ = std::move(sourceRows);
    // With five source rows and {1, 3} shown, placeOf_ becomes {-1, 0, -1, 1, -1}. The numbers are
    // used unchecked, so each must be a valid source row.
    placeOf_.assign(size_t(source_.rowCount()), -1);
    for (size_t i = 0; i < shown_.size(); ++i)
        placeOf_[size_t(shown_[i])] = int(i);
    endResetModel();
}

void ShownListModel::SourceChanged(const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
    // Neighbours in the source may be apart here or hidden, so each shown row gets its own signal
    // instead of one range.
    for (int row = first.row(); row <= last.row() && row < int(placeOf_.size()); ++row) {
        const int place = placeOf_[size_t(row)];
        if (place >= 0)
            emit dataChanged(index(place), index(place), roles);
    }
}

void ShownListModel::SourceReset() {
    if (shown_.empty() && placeOf_.empty())
        return;
    Show({});
}

}  // namespace Vantrel::App::Workspace

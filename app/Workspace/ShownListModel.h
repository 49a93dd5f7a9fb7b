#pragma once
// Some of the rows of an ObjectListModel, in its order: the tables the
// workspace's name filter lets through. The rows stay the source's (this
// list owns nothing); a row's change reaches the views through this list
// too, still without a reset. A new filter replaces the whole list in one
// reset, which costs the views the same whatever the rows' number, where
// thousands of scattered removals would not.

#include "Desktop/ViewModels/ListModel.h"

#include <qqmlintegration.h>

#include <vector>

namespace Vantrel::App::Workspace {

class ShownListModel : public Desktop::ViewModels::ListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit ShownListModel(Desktop::ViewModels::ObjectListModelBase& source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row object at `row`; none outside the list.
    Q_INVOKABLE QObject* get(int row) const;
    // Where `row` stands in this list; -1 when it is not shown.
    Q_INVOKABLE int indexOf(QObject* row) const;

    // Shows the source's rows at `sourceRows` (ascending), in one reset.
    void Show(std::vector<int> sourceRows);

private:
    void SourceChanged(const QModelIndex& first, const QModelIndex& last, const QList<int>& roles);
    void SourceReset();

    Desktop::ViewModels::ObjectListModelBase& source_;
    std::vector<int> shown_;    // the source's row of each row here
    std::vector<int> placeOf_;  // this list's row of each source row, -1 when not shown
};

}  // namespace Vantrel::App::Workspace

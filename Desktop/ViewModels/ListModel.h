#pragma once
// The lists the views show: one QAbstractListModel base for every list and
// grid, over rows that are view-model objects or plain records.
//
//   ObjectListModel<Row>  rows are QObjects with Q_PROPERTYs (row view
//                         models); every property is a role of its own name,
//                         and "modelData" is the row object itself. A row
//                         that announces a change of a property (its NOTIFY
//                         signal) changes that row only: dataChanged for
//                         that row and those roles, found in constant time,
//                         never a reset. The model owns its rows.
//   RecordListModel<T>    rows are plain values (the preview grid's
//                         records); the roles are named getters; Replace()
//                         changes one row.
//
// Both announce inserts, removals, moves and resets as Qt's models do, and
// have a "count" property (with CountChanged) for the views' empty states.
//
// In QML, a delegate reads a row's properties as roles or through the row:
//
//     ListView {
//         model: viewModel.scrambles                   // an ObjectListModel<ListEntryViewModel>
//         delegate: ItemDelegate {
//             required property string name            // a role: the row's "name" property
//             required property var modelData          // the row view model itself
//             text: name
//             onClicked: modelData.openCommand.execute()
//         }
//     }
//
// In C++:
//
//     scrambles_ = new ObjectListModel<ListEntryViewModel>(this);
//     scrambles_->Reset(MakeItems(store.Entries()));   // takes the rows
//     scrambles_->Append(new ListEntryViewModel(entry));
//     scrambles_->At(3)->SetName(QStringLiteral("New name"));   // one dataChanged for row 3
//     scrambles_->Remove(scrambles_->IndexOf(item));

#include <qqmlintegration.h>
#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QMetaProperty>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace Vantrel::Desktop::ViewModels {

namespace Detail {
class RowWatch;
}

// What every list model of the views has: its row count as a property.
class ListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ Count NOTIFY CountChanged)

public:
    explicit ListModel(QObject* parent = nullptr);

    int Count() const { return rowCount(); }

signals:
    void CountChanged();
};

// The part of ObjectListModel<Row> that does not depend on the row type.
class ObjectListModelBase : public ListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Writes a writable property from a delegate (two-way input bindings).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row object at `row`, for QML; none outside the list.
    Q_INVOKABLE QObject* get(int row) const;
    // Where `row` stands, -1 when it is not in the list. Constant time.
    int IndexOf(const QObject* row) const;
    // The role of the property called `name`; -1 when there is none.
    int RoleOf(const QByteArray& name) const;
    // The role that gives the row object itself ("modelData").
    int ObjectRole() const { return objectRole_; }

protected:
    ObjectListModelBase(const QMetaObject& rowType, QObject* parent);
    ~ObjectListModelBase() override;

    QObject* RowAt(int row) const;
    // Inserts `rows` before `at` (0..Count()) and takes them over.
    void InsertRows(int at, std::vector<QObject*> rows);
    // Removes `count` rows from `at` and deletes them (later, so that a row
    // may remove itself from one of its own handlers).
    void RemoveRows(int at, int count);
    // Removes the row at `at` and gives it back, no longer owned.
    QObject* TakeRow(int at);
    // Moves the row at `from` so that it then stands at `to`.
    void MoveRow(int from, int to);
    // Replaces every row with `rows` in one reset.
    void ResetRows(std::vector<QObject*> rows);

private:
    friend class Detail::RowWatch;
    // `row` announced a change through its notify signal `signal` (a method
    // index).
    void RowChanged(const QObject* row, int signal);
    void Adopt(QObject* row);
    void Release(QObject* row);

    std::vector<QObject*> rows_;
    // Where each row stands. A change that shifts rows marks the entries
    // from the first shifted row on as stale; they are rebuilt at the next
    // look-up, so that a row's change is found in constant time.
    mutable QHash<const QObject*, int> index_;
    mutable int stale_ = 0;  // rows from here on are not in index_ correctly
    // Role Qt::UserRole + 1 + i reads properties_[i].
    std::vector<QMetaProperty> properties_;
    QHash<int, QByteArray> roleNames_;
    // The roles a notify signal (by method index) announces.
    QHash<int, QList<int>> rolesOfSignal_;
    int objectRole_ = 0;
};

template <class Row>
class ObjectListModel : public ObjectListModelBase {
public:
    explicit ObjectListModel(QObject* parent = nullptr) : ObjectListModelBase(Row::staticMetaObject, parent) {}

    Row* At(int row) const { return static_cast<Row*>(RowAt(row)); }
    int IndexOf(const Row* row) const { return ObjectListModelBase::IndexOf(row); }

    void Append(Row* row) { InsertRows(Count(), {row}); }
    void Insert(int at, Row* row) { InsertRows(at, {row}); }
    void Remove(int at, int count = 1) { RemoveRows(at, count); }
    Row* Take(int at) { return static_cast<Row*>(TakeRow(at)); }
    void Move(int from, int to) { MoveRow(from, to); }
    void Reset(std::vector<Row*> rows) { ResetRows(std::vector<QObject*>(rows.begin(), rows.end())); }
    void Clear() { ResetRows({}); }

    // Calls `visit(row)` for every row, in order.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (int i = 0; i < Count(); ++i)
            visit(At(i));
    }
};

// The part of RecordListModel<T> that does not depend on the record type.
class RecordListModelBase : public ListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    QHash<int, QByteArray> roleNames() const override { return roleNames_; }
    // The role called `name`; -1 when there is none.
    int RoleOf(const QByteArray& name) const;

protected:
    RecordListModelBase(std::vector<QByteArray> roles, QObject* parent);

    // Announces a change of every role of `row`.
    void RowChanged(int row);
    // `index` is a row of this list.
    bool IsRecord(const QModelIndex& index) const;

private:
    QHash<int, QByteArray> roleNames_;
};

template <class Record>
class RecordListModel : public RecordListModelBase {
public:
    // A role: its name and how it is read from a record.
    struct Role {
        QByteArray Name;
        std::function<QVariant(const Record&)> Read;
    };

    explicit RecordListModel(std::vector<Role> roles, QObject* parent = nullptr)
            : RecordListModelBase(NamesOf(roles), parent), roles_(std::move(roles)) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(records_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const int column = role - Qt::UserRole - 1;
        if (!IsRecord(index) || column < 0 || column >= static_cast<int>(roles_.size()))
            return {};
        return roles_[static_cast<size_t>(column)].Read(records_[static_cast<size_t>(index.row())]);
    }

    const std::vector<Record>& Records() const { return records_; }
    const Record& At(int row) const { return records_.at(static_cast<size_t>(row)); }

    void Append(Record record) { Insert(Count(), std::move(record)); }
    void Insert(int at, Record record) {
        beginInsertRows(QModelIndex(), at, at);
        records_.insert(records_.begin() + at, std::move(record));
        endInsertRows();
    }
    void Remove(int at, int count = 1) {
        if (count <= 0)
            return;
        beginRemoveRows(QModelIndex(), at, at + count - 1);
        records_.erase(records_.begin() + at, records_.begin() + at + count);
        endRemoveRows();
    }
    void Move(int from, int to) {
        if (from == to)
            return;
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        Record moved = std::move(records_[static_cast<size_t>(from)]);
        records_.erase(records_.begin() + from);
        records_.insert(records_.begin() + to, std::move(moved));
        endMoveRows();
    }
    // Replaces the record at `row`: one dataChanged for that row.
    void Replace(int row, Record record) {
        records_.at(static_cast<size_t>(row)) = std::move(record);
        RowChanged(row);
    }
    void Reset(std::vector<Record> records) {
        beginResetModel();
        records_ = std::move(records);
        endResetModel();
    }

private:
    static std::vector<QByteArray> NamesOf(const std::vector<Role>& roles) {
        std::vector<QByteArray> names;
        for (const Role& role : roles)
            names.push_back(role.Name);
        return names;
    }

    std::vector<Role> roles_;
    std::vector<Record> records_;
};

}  // namespace Vantrel::Desktop::ViewModels

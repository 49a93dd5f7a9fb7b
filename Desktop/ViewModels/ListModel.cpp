#include "Desktop/ViewModels/ListModel.h"

#include <QMetaMethod>

#include <algorithm>

namespace Vantrel::Desktop::ViewModels {

namespace {

constexpr int FirstRole = Qt::UserRole + 1;

// A row of this flat list (views ask about others too: no warning then).
bool IsRow(const QAbstractItemModel& model, const QModelIndex& index) {
    return index.isValid() && index.model() == &model && !index.parent().isValid() && index.column() == 0 &&
           index.row() < model.rowCount();
}

}  // namespace

namespace Detail {

// Hears one row's notify signals for the model, as the row's child. The model
// cannot hear them itself: finding which of its many senders spoke walks
// every connection made to it, which would make one row's change cost as
// much as the whole list.
class RowWatch : public QObject {
    Q_OBJECT

public:
    RowWatch(QObject* row, ObjectListModelBase* model) : QObject(row), row_(row), model_(model) {}
    ObjectListModelBase* Model() const { return model_; }

public slots:
    void Changed() { model_->RowChanged(row_, senderSignalIndex()); }

private:
    QObject* row_;
    ObjectListModelBase* model_;
};

}  // namespace Detail

ListModel::ListModel(QObject* parent) : QAbstractListModel(parent) {
    connect(this, &QAbstractItemModel::rowsInserted, this, &ListModel::CountChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ListModel::CountChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ListModel::CountChanged);
}

// ---- ObjectListModelBase

ObjectListModelBase::ObjectListModelBase(const QMetaObject& rowType, QObject* parent) : ListModel(parent) {
    // Every property but QObject's own (objectName) is a role.
    for (int i = QObject::staticMetaObject.propertyCount(); i < rowType.propertyCount(); ++i) {
        const QMetaProperty property = rowType.property(i);
        const int role = FirstRole + static_cast<int>(properties_.size());
        properties_.push_back(property);
        roleNames_.insert(role, property.name());
        if (property.hasNotifySignal())
            rolesOfSignal_[property.notifySignalIndex()].append(role);
    }
    objectRole_ = FirstRole + static_cast<int>(properties_.size());
    roleNames_.insert(objectRole_, QByteArrayLiteral("modelData"));
}

ObjectListModelBase::~ObjectListModelBase() {
    // The rows go with the model (they are its children); nothing they
    // announce on their way reaches a model that is half gone.
    for (QObject* row : rows_)
        Release(row);
}

int ObjectListModelBase::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ObjectListModelBase::data(const QModelIndex& index, int role) const {
    if (!IsRow(*this, index))
        return {};
    QObject* row = rows_[static_cast<size_t>(index.row())];
    if (role == objectRole_)
        return QVariant::fromValue(row);
    const int property = role - FirstRole;
    if (property < 0 || property >= static_cast<int>(properties_.size()))
        return {};
    return properties_[static_cast<size_t>(property)].read(row);
}

bool ObjectListModelBase::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int property = role - FirstRole;
    if (!IsRow(*this, index) || property < 0 || property >= static_cast<int>(properties_.size()))
        return false;
    const QMetaProperty& meta = properties_[static_cast<size_t>(property)];
    if (!meta.isWritable() || !meta.write(rows_[static_cast<size_t>(index.row())], value))
        return false;
    // A property with a notify signal has announced itself already.
    if (!meta.hasNotifySignal())
        emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags ObjectListModelBase::flags(const QModelIndex& index) const {
    if (!IsRow(*this, index))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> ObjectListModelBase::roleNames() const { return roleNames_; }

QObject* ObjectListModelBase::get(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)] : nullptr;
}

QObject* ObjectListModelBase::RowAt(int row) const {
    Q_ASSERT(row >= 0 && row < static_cast<int>(rows_.size()));
    return rows_[static_cast<size_t>(row)];
}

int ObjectListModelBase::IndexOf(const QObject* row) const {
    for (; stale_ < static_cast<int>(rows_.size()); ++stale_)
        index_.insert(rows_[static_cast<size_t>(stale_)], stale_);
    return index_.value(row, -1);
}

int ObjectListModelBase::RoleOf(const QByteArray& name) const { return roleNames_.key(name, -1); }

void ObjectListModelBase::Adopt(QObject* row) {
    Q_ASSERT(row && IndexOf(row) < 0);
    row->setParent(this);
    if (rolesOfSignal_.isEmpty())
        return;
    static const int changed = Detail::RowWatch::staticMetaObject.indexOfSlot("Changed()");
    auto* watch = new Detail::RowWatch(row, this);
    for (auto signal = rolesOfSignal_.keyBegin(); signal != rolesOfSignal_.keyEnd(); ++signal)
        QMetaObject::connect(row, *signal, watch, changed, Qt::DirectConnection);
}

void ObjectListModelBase::Release(QObject* row) {
    for (auto* watch : row->findChildren<Detail::RowWatch*>(QString(), Qt::FindDirectChildrenOnly))
        if (watch->Model() == this)
            delete watch;
    index_.remove(row);
}

void ObjectListModelBase::InsertRows(int at, std::vector<QObject*> rows) {
    Q_ASSERT(at >= 0 && at <= static_cast<int>(rows_.size()));
    if (rows.empty())
        return;
    beginInsertRows(QModelIndex(), at, at + static_cast<int>(rows.size()) - 1);
    for (QObject* row : rows)
        Adopt(row);
    rows_.insert(rows_.begin() + at, rows.begin(), rows.end());
    stale_ = std::min(stale_, at);
    endInsertRows();
}

void ObjectListModelBase::RemoveRows(int at, int count) {
    if (count <= 0)
        return;
    Q_ASSERT(at >= 0 && at + count <= static_cast<int>(rows_.size()));
    beginRemoveRows(QModelIndex(), at, at + count - 1);
    const auto first = rows_.begin() + at;
    for (auto row = first; row != first + count; ++row) {
        Release(*row);
        (*row)->deleteLater();
    }
    rows_.erase(first, first + count);
    stale_ = std::min(stale_, at);
    endRemoveRows();
}

QObject* ObjectListModelBase::TakeRow(int at) {
    Q_ASSERT(at >= 0 && at < static_cast<int>(rows_.size()));
    beginRemoveRows(QModelIndex(), at, at);
    QObject* row = rows_[static_cast<size_t>(at)];
    Release(row);
    row->setParent(nullptr);
    rows_.erase(rows_.begin() + at);
    stale_ = std::min(stale_, at);
    endRemoveRows();
    return row;
}

void ObjectListModelBase::MoveRow(int from, int to) {
    Q_ASSERT(from >= 0 && from < static_cast<int>(rows_.size()) && to >= 0 && to < static_cast<int>(rows_.size()));
    if (from == to)
        return;
    // Qt names the place before which the row lands, counted before the move.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    QObject* row = rows_[static_cast<size_t>(from)];
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + to, row);
    stale_ = std::min({stale_, from, to});
    endMoveRows();
}

void ObjectListModelBase::ResetRows(std::vector<QObject*> rows) {
    beginResetModel();
    for (QObject* row : rows_) {
        Release(row);
        row->deleteLater();
    }
    index_.clear();
    stale_ = 0;
    rows_.clear();
    for (QObject* row : rows)
        Adopt(row);
    rows_ = std::move(rows);
    endResetModel();
}

void ObjectListModelBase::RowChanged(const QObject* row, int signal) {
    const int at = IndexOf(row);
    if (at < 0)
        return;
    const QModelIndex changed = index(at);
    emit dataChanged(changed, changed, rolesOfSignal_.value(signal));
}

// ---- RecordListModelBase

RecordListModelBase::RecordListModelBase(std::vector<QByteArray> roles, QObject* parent) : ListModel(parent) {
    for (size_t i = 0; i < roles.size(); ++i)
        roleNames_.insert(FirstRole + static_cast<int>(i), roles[i]);
}

bool RecordListModelBase::IsRecord(const QModelIndex& index) const { return IsRow(*this, index); }

int RecordListModelBase::RoleOf(const QByteArray& name) const { return roleNames_.key(name, -1); }

void RecordListModelBase::RowChanged(int row) {
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

}  // namespace Vantrel::Desktop::ViewModels

#include "ListModel.moc"

// The list models: Qt's model rules (QAbstractItemModelTester), the signals
// of each change, one row's change without a reset, roles from properties,
// and a QML delegate bound to them.

#include "DesktopTestSupport.h"

#include "Desktop/ViewModels/ListModel.h"
#include "Desktop/ViewModels/ViewModelBase.h"

#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace Vantrel::Desktop::Tests {
namespace {

using ViewModels::ObjectListModel;
using ViewModels::RecordListModel;

class Row : public ViewModels::ViewModelBase {
    Q_OBJECT
    Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY NameChanged)
    Q_PROPERTY(int size READ Size NOTIFY SizeChanged)
    Q_PROPERTY(QString error READ Error NOTIFY ErrorChanged)
    Q_PROPERTY(bool hasError READ HasError NOTIFY ErrorChanged)
    Q_PROPERTY(QString kind READ Kind CONSTANT)

public:
    explicit Row(QString name, int size = 0) : name_(std::move(name)), size_(size) {}

    QString Name() const { return name_; }
    void SetName(const QString& name) { Set(name_, name, &Row::NameChanged); }
    int Size() const { return size_; }
    void SetSize(int size) { Set(size_, size, &Row::SizeChanged); }
    QString Error() const { return error_; }
    bool HasError() const { return !error_.isNull(); }
    void SetError(const QString& error) { Set(error_, error, &Row::ErrorChanged); }
    QString Kind() const { return QStringLiteral("table"); }

signals:
    void NameChanged();
    void SizeChanged();
    void ErrorChanged();

private:
    QString name_;
    int size_;
    QString error_;
};

using Rows = ObjectListModel<Row>;

std::vector<Row*> MakeRows(int count) {
    std::vector<Row*> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(new Row(QStringLiteral("r%1").arg(i), i));
    return rows;
}

QStringList Names(const Rows& model) {
    QStringList names;
    model.ForEach([&](const Row* row) { names << row->Name(); });
    return names;
}

// Records what the model's tester and Qt's model checks complain about.
class ModelWarnings {
public:
    ModelWarnings() {
        Current() = this;
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type != QtDebugMsg && Current())
                Current()->seen << QStringLiteral("%1: %2").arg(QString::fromUtf8(context.category), text);
        });
    }
    ~ModelWarnings() {
        qInstallMessageHandler(previous_);
        Current() = nullptr;
    }
    ModelWarnings(const ModelWarnings&) = delete;
    ModelWarnings& operator=(const ModelWarnings&) = delete;
    QStringList seen;

private:
    static ModelWarnings*& Current() {
        static ModelWarnings* current = nullptr;
        return current;
    }
    QtMessageHandler previous_ = nullptr;
};

// Every change the model announces, as text.
class Announcements {
public:
    explicit Announcements(QAbstractItemModel& model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context_,
                         [this](const QModelIndex&, int first, int last) { Add("inserted", first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context_,
                         [this](const QModelIndex&, int first, int last) { Add("removed", first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &context_,
                         [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                             Add("moved", first, last, to);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &context_,
                         [this] { seen << QStringLiteral("reset"); });
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged, &context_,
            [this, &model](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                QStringList names;
                for (int role : roles)
                    names << QString::fromUtf8(model.roleNames().value(role));
                names.sort();
                seen << QStringLiteral("changed %1-%2 %3").arg(from.row()).arg(to.row()).arg(names.join(u','));
            });
    }
    QStringList Take() { return std::exchange(seen, {}); }
    QStringList seen;

private:
    void Add(const char* what, int first, int last, int to = -1) {
        QString text = QStringLiteral("%1 %2-%3").arg(QString::fromUtf8(what)).arg(first).arg(last);
        if (to >= 0)
            text += QStringLiteral(" to %1").arg(to);
        seen << text;
    }
    QObject context_;
};

TEST(ObjectListModel, KeepsQtsModelRulesThroughEveryChange) {
    ModelWarnings warnings;
    Rows model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.Reset(MakeRows(5));
    model.Append(new Row(QStringLiteral("end")));
    model.Insert(0, new Row(QStringLiteral("front")));
    model.Insert(3, new Row(QStringLiteral("middle")));
    model.Move(0, 7);
    model.Move(6, 1);
    model.Remove(2, 2);
    delete model.Take(0);
    model.At(1)->SetName(QStringLiteral("renamed"));
    model.At(2)->SetError(QStringLiteral("Cannot read it."));
    model.setData(model.index(0), QStringLiteral("written"), model.RoleOf("name"));
    model.Clear();
    EXPECT_TRUE(warnings.seen.isEmpty()) << warnings.seen.join(u'\n').toStdString();
}

TEST(ObjectListModel, AnnouncesEachChangeOfTheRows) {
    struct Case {
        const char* name;
        std::function<void(Rows&)> change;
        QStringList announced;
        QStringList after;
    };
    const std::vector<Case> cases{
        {"Append", [](Rows& m) { m.Append(new Row(QStringLiteral("x"))); }, {"inserted 3-3"}, {"r0", "r1", "r2", "x"}},
        {"InsertFront",
         [](Rows& m) { m.Insert(0, new Row(QStringLiteral("x"))); },
         {"inserted 0-0"},
         {"x", "r0", "r1", "r2"}},
        {"Remove", [](Rows& m) { m.Remove(1); }, {"removed 1-1"}, {"r0", "r2"}},
        {"RemoveTwo", [](Rows& m) { m.Remove(0, 2); }, {"removed 0-1"}, {"r2"}},
        {"Take", [](Rows& m) { delete m.Take(2); }, {"removed 2-2"}, {"r0", "r1"}},
        // Qt names the place before which the row lands, counted before the move.
        {"MoveDown", [](Rows& m) { m.Move(0, 2); }, {"moved 0-0 to 3"}, {"r1", "r2", "r0"}},
        {"MoveUp", [](Rows& m) { m.Move(2, 0); }, {"moved 2-2 to 0"}, {"r2", "r0", "r1"}},
        {"MoveNowhere", [](Rows& m) { m.Move(1, 1); }, {}, {"r0", "r1", "r2"}},
        {"Reset", [](Rows& m) { m.Reset(MakeRows(1)); }, {"reset"}, {"r0"}},
        {"OneProperty", [](Rows& m) { m.At(1)->SetSize(9); }, {"changed 1-1 size"}, {"r0", "r1", "r2"}},
        {"NoRealChange", [](Rows& m) { m.At(1)->SetSize(1); }, {}, {"r0", "r1", "r2"}},
        // One notify signal for two properties: both roles.
        {"SharedSignal",
         [](Rows& m) { m.At(2)->SetError(QStringLiteral("e")); },
         {"changed 2-2 error,hasError"},
         {"r0", "r1", "r2"}},
        {"WrittenFromAView",
         [](Rows& m) { m.setData(m.index(0), QStringLiteral("w"), m.RoleOf("name")); },
         {"changed 0-0 name"},
         {"w", "r1", "r2"}},
    };
    for (const Case& c : cases) {
        Rows model;
        model.Reset(MakeRows(3));
        Announcements announced(model);
        QSignalSpy counts(&model, &ViewModels::ListModel::CountChanged);
        c.change(model);
        EXPECT_EQ(announced.Take(), c.announced) << c.name;
        EXPECT_EQ(Names(model), c.after) << c.name;
        EXPECT_EQ(model.Count(), c.after.size()) << c.name;
        EXPECT_EQ(counts.count() > 0, c.after.size() != 3) << c.name;
    }
}

TEST(ObjectListModel, FindsAChangedRowAfterRowsShiftedAndNotAfterItLeft) {
    Rows model;
    model.Reset(MakeRows(10'000));
    Announcements announced(model);
    Row* tracked = model.At(5'000);
    tracked->SetSize(-1);
    model.Insert(0, new Row(QStringLiteral("front")));
    tracked->SetSize(-2);
    model.Move(0, 9'000);
    tracked->SetSize(-3);
    model.Remove(0, 10);
    tracked->SetSize(-4);
    EXPECT_EQ(announced.Take(),
              QStringList({"changed 5000-5000 size", "inserted 0-0", "changed 5001-5001 size", "moved 0-0 to 9001",
                           "changed 5000-5000 size", "removed 0-9", "changed 4990-4990 size"}));
    EXPECT_EQ(model.IndexOf(tracked), 4'990);

    // A row that left the list no longer speaks to it; a removed one goes.
    Row* taken = model.Take(0);
    QPointer<Row> removed = model.At(0);
    model.Remove(0);
    announced.Take();
    taken->SetSize(100);
    EXPECT_TRUE(announced.Take().isEmpty());
    EXPECT_EQ(model.IndexOf(taken), -1);
    delete taken;
    EXPECT_TRUE(WaitUntil([&] { return removed.isNull(); }));
}

TEST(ObjectListModel, RolesAreThePropertiesAndTheRowItself) {
    Rows model;
    model.Reset(MakeRows(2));
    const QHash<int, QByteArray> roles = model.roleNames();
    QStringList names;
    for (const QByteArray& name : roles)
        names << QString::fromUtf8(name);
    names.sort();
    EXPECT_EQ(names, QStringList({"error", "hasError", "kind", "modelData", "name", "size", "texts"}));
    const QModelIndex second = model.index(1);
    EXPECT_EQ(model.data(second, model.RoleOf("name")).toString(), QStringLiteral("r1"));
    EXPECT_EQ(model.data(second, model.RoleOf("size")).toInt(), 1);
    EXPECT_EQ(model.data(second, model.RoleOf("kind")).toString(), QStringLiteral("table"));
    EXPECT_EQ(model.data(second, model.ObjectRole()).value<QObject*>(), model.At(1));
    EXPECT_EQ(model.get(1), model.At(1));
    EXPECT_EQ(model.get(2), nullptr);
    EXPECT_EQ(model.At(0)->parent(), &model);  // the model owns its rows
    // Read-only properties are not written from a view.
    EXPECT_FALSE(model.setData(second, 5, model.RoleOf("size")));
    EXPECT_TRUE(model.setData(second, QStringLiteral("n"), model.RoleOf("name")));
    EXPECT_EQ(model.At(1)->Name(), QStringLiteral("n"));
}

struct Line {
    QString Text;
    int Number = 0;
};

TEST(RecordListModel, KeepsQtsModelRulesAndChangesOneRowByReplacingIt) {
    ModelWarnings warnings;
    auto model = std::make_unique<RecordListModel<Line>>(
        std::vector<RecordListModel<Line>::Role>{{"text", [](const Line& l) { return QVariant(l.Text); }},
                                                 {"number", [](const Line& l) { return QVariant(l.Number); }}});
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    Announcements announced(*model);
    model->Reset({{"a", 1}, {"b", 2}, {"c", 3}});
    model->Append({"d", 4});
    model->Insert(0, {"front", 0});
    model->Move(0, 4);
    model->Remove(1);
    model->Replace(2, {"C", 30});
    EXPECT_EQ(announced.Take(),
              QStringList({"reset", "inserted 3-3", "inserted 0-0", "moved 0-0 to 5", "removed 1-1", "changed 2-2 "}));
    QStringList texts;
    for (const Line& line : model->Records())
        texts << line.Text;
    EXPECT_EQ(texts, QStringList({"a", "c", "C", "front"}));
    EXPECT_EQ(model->data(model->index(2), model->RoleOf("number")).toInt(), 30);
    EXPECT_EQ(model->Count(), 4);
    EXPECT_TRUE(warnings.seen.isEmpty()) << warnings.seen.join(u'\n').toStdString();
}

// The item called `name` in the visual tree under `item`.
QQuickItem* FindItem(QQuickItem* item, const QString& name) {
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = FindItem(child, name))
            return found;
    return nullptr;
}

TEST(ObjectListModel, DelegatesBindToRolesAndToTheRowAndFollowOneRowsChange) {
    ModelWarnings warnings;
    auto engine = MakeEngine();
    Rows model;
    model.Reset(MakeRows(3));
    engine->rootContext()->setContextProperty(QStringLiteral("rows"), &model);
    QQuickWindow* window = MakeWindow(*engine, R"(
import QtQuick
import Vantrel.Desktop
VantrelWindow {
    width: 300; height: 300; visible: true
    property int count: rows.count
    ListView {
        objectName: "List"
        anchors.fill: parent
        model: rows
        delegate: Text {
            required property string name
            required property int size
            required property var modelData
            objectName: "Row" + modelData.name
            text: name + " " + size + " " + modelData.kind
        }
    }
}
)");
    auto textOf = [&](const QString& row) {
        QQuickItem* item = FindItem(window->contentItem(), QStringLiteral("Row") + row);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    };
    EXPECT_EQ(textOf(QStringLiteral("r1")), QStringLiteral("r1 1 table"));
    model.At(1)->SetSize(7);
    EXPECT_EQ(textOf(QStringLiteral("r1")), QStringLiteral("r1 7 table"));
    model.Append(new Row(QStringLiteral("r3"), 3));
    EXPECT_EQ(window->property("count").toInt(), 4);
    EXPECT_TRUE(WaitUntil([&] { return textOf(QStringLiteral("r3")) == QStringLiteral("r3 3 table"); }));
    delete window;
    EXPECT_TRUE(warnings.seen.isEmpty()) << warnings.seen.join(u'\n').toStdString();
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests

#include "ListModelTests.moc"

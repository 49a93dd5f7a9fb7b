/*
 * Sets up what a workspace view model needs in a test and gives helpers to drive and check it. The
 * hub's constructor joins a SQL service factory, a list file in a temporary folder, scripted
 * windows and a password cache into one services object; Open then saves a scramble to that file
 * and makes a view model over the stored entry. Schema reads come from the scripted fake until
 * UseServer replaces the factory with one for a real service. Writes are judged from outside, by
 * watching the folder or reading the file again.
 */
#include "tests/App/WorkspaceFixture.h"

#include "Core/Async/Async.h"
#include "Sql/SqlFailures.h"
#include "Sql/SqlService.h"
#include "app/Services/ScrambleListFile.h"
#include "tests/support/SchemaFixture.h"
#include "tests/support/app-server/AppServer.h"
#include "tests/support/app-server/SalesDatabase.h"
#include "tests/support/fixtures/MemorySecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <stdexcept>

#include <sys/inotify.h>
#include <unistd.h>

namespace Vantrel::App::Tests {

namespace Async = Core::Async;
using Sql::SqlSignIn;
using Sql::SqlTarget;
using Sql::Schema::DatabaseSchema;
using Veilwork::ScrambleOptions;
using Veilwork::TableScramble;
using Workspace::ConfirmationViewModel;
using Workspace::WorkspaceViewModel;

// An empty optional leaves its box as the view model set it: Confirming(false) switches the backup
// off and does not touch the read-after box. Both values are captured by copy, so the function can
// run long after this call.
std::function<void(ConfirmationViewModel&)> Confirming(std::optional<bool> backUp, std::optional<bool> readAfter) {
    return [backUp, readAfter](ConfirmationViewModel& choices) {
        if (backUp)
            choices.SetBackUp(*backUp);
        if (readAfter)
            choices.SetReadAfter(*readAfter);
        // The name comes from the view model itself, so one script fits any database. Boxes and
        // name are in place before confirm() acts on them.
        choices.SetTyped(choices.Database());
        choices.confirm();
    };
}

// ---- InEnglish and WorkspaceTest

InEnglish::InEnglish() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

// before_ is default-constructed ahead of the constructor's body, and a default QLocale copies the
// default of that moment. It therefore holds the culture from before the switch.
InEnglish::~InEnglish() { QLocale::setDefault(before_); }

// ---- ListFileWatch

ListFileWatch::ListFileWatch(const QString& path) : name_(QFileInfo(path).fileName()) {
    // The moves from the temporary files are watched too, so that no two
    // events in a row are alike (the kernel would fold them into one).
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The folder is watched, not the file: a watch on the file would stay with the old inode once
    // a new file is moved over it. The folder must exist by now.
    if (watch_ < 0 ||
        inotify_add_watch(watch_, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          IN_MOVED_TO | IN_MOVED_FROM) < 0)
        throw std::runtime_error("Cannot watch the list file's folder.");
}

ListFileWatch::~ListFileWatch() { ::close(watch_); }

// Adds what is queued to the running total, so asking twice loses nothing: after two moves it
// gives 2, asked again still 2, and after one more move 3.
int ListFileWatch::Writes() {
    // The kernel queues each event as the move happens: all are there to read.
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        // The descriptor is non-blocking, so an empty queue gives -1 instead of waiting, and that
        // ends the loop. One read may not take the whole queue, hence the outer loop.
        const ssize_t got = ::read(watch_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // A save that renames a temporary file queues two events, one leaving the temporary
            // name and one arriving at the list file's name. Just the second counts.
            if ((event->mask & IN_MOVED_TO) && event->len > 0 && QString::fromUtf8(event->name) == name_)
                ++writes_;
            // Events vary in length, and len includes the padding after the name. With a header of
            // 16 bytes and len 32, the next event starts 48 bytes on.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return writes_;
}

// Reads the queue empty before zeroing; otherwise moves already made would be counted by the next
// Writes().
void ListFileWatch::Forget() {
    Writes();
    writes_ = 0;
}

// ---- WorkspaceHub

WorkspaceHub::WorkspaceHub()
        : passwords_(std::make_shared<Sql::SqlPasswords>(std::make_shared<Testing::MemorySecretStore>())),
          store_(std::make_unique<Services::ScrambleStore>(dir_.filePath(QStringLiteral("veilwork-desktop.json")))),
          watch_(store_->Path()) {
    // The factory shares sql_ with the test, so a script put on it later still reaches services
    // made earlier. The fake learns only whether a credential was given, not which.
    hub_.SqlServiceFactory = [sql = sql_](std::shared_ptr<Core::Identity::TokenCredential> credential) {
        return std::static_pointer_cast<Sql::ISqlService>(std::make_shared<FakeSqlService>(sql, credential != nullptr));
    };
    hub_.Store = store_.get();
    hub_.PasswordPrompt = &windows_;
    hub_.Passwords = passwords_;
}

WorkspaceHub::~WorkspaceHub() {
    // Nothing of a workspace may run on after it.
    Async::WaitForIdle(std::chrono::seconds(30));
    // Work that has just finished may have left events for this thread. They are delivered here,
    // while the members they could refer to still exist.
    QCoreApplication::processEvents();
}

SqlTarget WorkspaceHub::Target(SqlSignIn signIn) {
    SqlTarget target{.Server = QStringLiteral("sql1"), .Database = QStringLiteral("Sales"), .SignIn = signIn};
    if (signIn == SqlSignIn::SqlLogin)
        target.UserName = QStringLiteral("tester");
    return target;
}

// The view model gets the entry as the store holds it, not the local copy. front() relies on that
// entry being first, as it is when a fresh store holds a single target. The Save itself moves the
// list file, so a test that counts later writes calls Forget after this.
std::unique_ptr<WorkspaceViewModel> WorkspaceHub::Open(const ScrambleOptions& options,
                                                       std::optional<SqlTarget> target) {
    Services::SavedScramble saved{target.value_or(Target()), options};
    store_->Save(saved);
    return std::make_unique<WorkspaceViewModel>(hub_, windows_, store_->Scrambles().front());
}

// A failed ASSERT leaves just this function, so the calling test goes on unless it checks for the
// failure itself.
void WorkspaceTest::Run(Desktop::ViewModels::AsyncCommand* command) {
    ASSERT_TRUE(command->CanExecute());
    command->execute();
    ASSERT_TRUE(WaitUntil([command] { return !command->Running(); }));
}

void WorkspaceTest::Read(WorkspaceViewModel& workspace) { Run(workspace.ReadCommand()); }

// The schema is copied into the script, since the workspace may read again after the caller's own
// object is gone. The script must be in place before Read.
std::unique_ptr<WorkspaceViewModel> WorkspaceTest::Shown(const DatabaseSchema& schema, const ScrambleOptions& options) {
    sql_->Read = [schema](const SqlTarget&, std::stop_token) { return schema; };
    auto workspace = Open(options);
    Read(*workspace);
    return workspace;
}

// A second store loads the file from disk, so the answer shows what was written and not what
// store_ has in memory. It looks for the default Target(); a scramble opened on a different one
// ends in the exception.
ScrambleOptions WorkspaceHub::Stored() const {
    Services::ScrambleStore reread(store_->Path());
    for (const Services::SavedScramble& saved : reread.Scrambles())
        if (Services::ScrambleStore::Same(saved.Target, Target()))
            return saved.Options;
    throw std::logic_error("The list file holds no scramble for the test's target.");
}

// Puts a folder where the file was, and a file cannot be renamed over a folder. The inner folder
// keeps it from being empty, so a plain remove does not clear the way either. The file has to go
// first, or mkpath could not use its name.
void WorkspaceHub::BlockWrites() const {
    QFile::remove(store_->Path());
    QDir().mkpath(store_->Path() + QStringLiteral("/inside"));
}

// From here on, scripts on sql_ no longer matter to newly made services. The login's password goes
// into the same cache that the factory hands on, so signing in needs no prompt.
void WorkspaceHub::UseServer(Testing::Scramble::AppServer& server) {
    passwords_->Set(server.Address(), Testing::Scramble::AppServer::Login, Testing::Scramble::AppServer::Password,
                    false);
    hub_.SqlServiceFactory = [passwords = passwords_](std::shared_ptr<Core::Identity::TokenCredential> credential) {
        return std::make_shared<Sql::SqlService>(std::move(credential), passwords);
    };
}

// ---- Schemas

DatabaseSchema SmallSchema() {
    using namespace Testing::SchemaFixture;
    TableInfo customer = Table(QStringLiteral("dbo.Customer"),
                               {IdentityColumn(QStringLiteral("Id")), Column(QStringLiteral("FirstName"), QStringLiteral("nvarchar(50)")),
                                Column(QStringLiteral("Email"), QStringLiteral("nvarchar(200)")),
                                Column(QStringLiteral("BirthDate"), QStringLiteral("date")),
                                Column(QStringLiteral("Code"), QStringLiteral("char(8)"), false)},
                               {PrimaryKey({QStringLiteral("Id")})});
    customer.Space = TableSpace{};
    customer.Space->Rows = 3;
    TableInfo orders = Table(QStringLiteral("dbo.Orders"),
                             {IdentityColumn(QStringLiteral("Id")), Column(QStringLiteral("CustomerId"), QStringLiteral("int"), false),
                              Column(QStringLiteral("ShipStreet"), QStringLiteral("nvarchar(100)"))},
                             {PrimaryKey({QStringLiteral("Id")})},
                             {ForeignKey(QStringLiteral("FK_Orders_Customer"), {QStringLiteral("CustomerId")},
                                         QStringLiteral("dbo.Customer"), {QStringLiteral("Id")})});
    orders.Space = TableSpace{};
    orders.Space->Rows = 12345;
    // No Space is set here, so this table's row count stays unknown, beside tables with 1, 3 and
    // 12345 rows.
    TableInfo log = Table(QStringLiteral("dbo.Log"),
                          {IdentityColumn(QStringLiteral("Id")), Column(QStringLiteral("Text"), QStringLiteral("nvarchar(400)"))},
                          {PrimaryKey({QStringLiteral("Id")})});
    TableInfo contact = Table(QStringLiteral("sales.Contact"),
                              {IdentityColumn(QStringLiteral("Id")), Column(QStringLiteral("FullName"), QStringLiteral("nvarchar(100)")),
                               Column(QStringLiteral("Phone"), QStringLiteral("varchar(30)"))},
                              {PrimaryKey({QStringLiteral("Id")})});
    contact.Space = TableSpace{};
    contact.Space->Rows = 1;
    // Orders stands before the Customer it refers to, and the names are not in alphabetical order,
    // so nothing may take this list as sorted.
    return Database({orders, customer, log, contact}, {}, Server());
}

// The first call starts a server, reads the schema and lets the server go; later calls get the
// same object. Should the read throw, the static stays unset and the next call tries again.
const DatabaseSchema& SalesSchema() {
    static const DatabaseSchema schema = [] {
        Testing::Scramble::AppServer server(Testing::Scramble::Sales::Databases());
        auto passwords = std::make_shared<Sql::SqlPasswords>(std::make_shared<Testing::MemorySecretStore>());
        passwords->Set(server.Address(), Testing::Scramble::AppServer::Login, Testing::Scramble::AppServer::Password,
                       false);
        Sql::SqlService sql(nullptr, passwords);
        return sql.ReadSchema(server.Target(QStringLiteral("Sales")), {});
    }();
    return schema;
}

ScrambleOptions Ticking(const QStringList& tables) {
    Veilwork::NameMap<std::optional<TableScramble>>::Map ticked;
    // Each name gets a present but default TableScramble, not an empty optional. An empty list
    // gives options with no table entries.
    for (const QString& table : tables)
        ticked.emplace(table, TableScramble{});
    ScrambleOptions options;
    options.Tables = Veilwork::NameMap<std::optional<TableScramble>>(std::move(ticked));
    options.Seed = 1234;
    return options;
}

QStringList Names(const std::vector<Workspace::ScrambleTableViewModel*>& rows) {
    QStringList names;
    for (const auto* row : rows)
        names << row->Name();
    return names;
}

}  // namespace Vantrel::App::Tests

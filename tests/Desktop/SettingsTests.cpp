// The settings record, "desktop.json" byte for byte, the store and the
// atomic file writer.

#include "DesktopTestSupport.h"

#include "Desktop/Settings/SettingsFile.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/Settings/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace Vantrel::Desktop::Tests {
namespace {

using Settings::DesktopSettings;
using Settings::FileAccessException;
using Settings::SettingsFormatException;
using Settings::SettingsStore;
using Settings::ThemeChoice;
namespace SettingsFile = Settings::SettingsFile;
namespace StoreFile = Settings::StoreFile;

DesktopSettings Custom() {
    DesktopSettings settings;
    settings.TenantId = QStringLiteral("contoso.onmicrosoft.com");
    settings.RulesFile = QStringLiteral("/home/jane/vantrel.json");
    settings.UseAzureCli = true;
    settings.Theme = ThemeChoice::Dark;
    settings.Diagnostics = true;
    return settings;
}

TEST(DesktopSettings, TextFormNamesEveryMember) {
    EXPECT_EQ(DesktopSettings().ToString(),
              QStringLiteral("DesktopSettings { TenantId = , RulesFile = , UseAzureCli = False, Theme = System, "
                             "Diagnostics = False }"));
    EXPECT_EQ(
        Custom().ToString(),
        QStringLiteral("DesktopSettings { TenantId = contoso.onmicrosoft.com, RulesFile = /home/jane/vantrel.json, "
                       "UseAzureCli = True, Theme = Dark, Diagnostics = True }"));
    EXPECT_EQ(Custom(), Custom());
    EXPECT_EQ(Custom().Hash(), Custom().Hash());
    EXPECT_NE(Custom(), DesktopSettings());
}

TEST(SettingsFile, WritesTheDefaultsByteForByte) {
    EXPECT_EQ(SettingsFile::Write(DesktopSettings()), QByteArray("{\n"
                                                                 "  \"tenantId\": null,\n"
                                                                 "  \"rulesFile\": null,\n"
                                                                 "  \"useAzureCli\": false,\n"
                                                                 "  \"theme\": \"System\",\n"
                                                                 "  \"diagnostics\": false\n"
                                                                 "}"));
}

TEST(SettingsFile, EscapesAsTheUsualDotNetWriterDoes) {
    DesktopSettings settings;
    settings.TenantId = QStringLiteral("a\"b\\c<d>&'+`\u00e9\n\t\u0001\U0001F600");
    settings.RulesFile = QStringLiteral("/tmp/x.json");
    settings.Theme = ThemeChoice::Light;
    EXPECT_EQ(SettingsFile::Write(settings),
              QByteArray("{\n"
                         "  \"tenantId\": \"a\\u0022b\\\\c\\u003Cd\\u003E\\u0026\\u0027\\u002B\\u0060\\u00E9\\n\\t"
                         "\\u0001\\uD83D\\uDE00\",\n"
                         "  \"rulesFile\": \"/tmp/x.json\",\n"
                         "  \"useAzureCli\": false,\n"
                         "  \"theme\": \"Light\",\n"
                         "  \"diagnostics\": false\n"
                         "}"));
}

TEST(SettingsFile, ReadsWhatItWrites) {
    DesktopSettings settings = Custom();
    settings.TenantId = QStringLiteral("t\u00e9nant \"quoted\" <x> \U0001F600");
    EXPECT_EQ(SettingsFile::Read(SettingsFile::Write(settings)), settings);
    settings.Theme = static_cast<ThemeChoice>(7);
    const QByteArray written = SettingsFile::Write(settings);
    EXPECT_TRUE(written.contains("\"theme\": 7,"));
    EXPECT_EQ(SettingsFile::Read(written), settings);
}

struct ReadCase {
    const char* name;
    QByteArray text;
    DesktopSettings expected;
};

DesktopSettings WithTheme(ThemeChoice theme) {
    DesktopSettings settings;
    settings.Theme = theme;
    return settings;
}

DesktopSettings WithTenant(const QString& tenant) {
    DesktopSettings settings;
    settings.TenantId = tenant;
    return settings;
}

TEST(SettingsFile, ReadsLeniently) {
    const ReadCase cases[] = {
        {"empty object", "{}", DesktopSettings()},
        {"null document", "null", DesktopSettings()},
        {"theme as number", R"({"theme": 2})", WithTheme(ThemeChoice::Dark)},
        {"theme in lower case", R"({"theme": "dark"})", WithTheme(ThemeChoice::Dark)},
        {"theme in any case", R"({"theme": "lIGHT"})", WithTheme(ThemeChoice::Light)},
        {"theme out of the three", R"({"theme": 9})", WithTheme(static_cast<ThemeChoice>(9))},
        {"member name case counts", R"({"TenantId": "x", "THEME": "Dark"})", DesktopSettings()},
        {"unknown members ignored", R"({"zoom": [1, {"a": null}], "tenantId": "t"})", WithTenant(QStringLiteral("t"))},
        {"byte-order mark", "\xEF\xBB\xBF{\"tenantId\": \"t\"}", WithTenant(QStringLiteral("t"))},
        {"null tenant", R"({"tenantId": null})", DesktopSettings()},
        {"escaped text", R"({"tenantId": "\u00e9\ud83d\ude00"})", WithTenant(QStringLiteral("\u00e9\U0001F600"))},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(SettingsFile::Read(c.text), c.expected) << c.name;
}

TEST(SettingsFile, RefusesWhatIsNotSettings) {
    const std::pair<const char*, QByteArray> cases[] = {
        {"truncated", R"({"tenantId": "t", "theme": )"},
        {"empty file", ""},
        {"flag as text", R"({"useAzureCli": "yes"})"},
        {"flag as null", R"({"diagnostics": null})"},
        {"tenant as number", R"({"tenantId": 5})"},
        {"theme unknown", R"({"theme": "Purple"})"},
        {"theme fractional", R"({"theme": 2.5})"},
        {"theme null", R"({"theme": null})"},
        {"theme too big", R"({"theme": 4294967296})"},
        {"array", "[1, 2]"},
        {"number", "5"},
        {"comment", "{} // note"},
        {"trailing comma", R"({"theme": "Dark",})"},
        {"invalid UTF-8", "{\"tenantId\": \"\xC3\x28\"}"},
        {"nested too deep", QByteArray(40, '[') + QByteArray(40, ']')},
        {"too long", "{\"zoom\": \"" + QByteArray(SettingsFile::MaxSize, 'x') + "\"}"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_THROW(SettingsFile::Read(text), SettingsFormatException) << name;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    QString PathOf(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    QStringList Names() const { return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir folder_;
};

TEST_F(SettingsStoreTest, MissingFileGivesTheDefaultsAndWritesNothing) {
    SettingsStore store(PathOf(QStringLiteral("desktop.json")));
    EXPECT_EQ(store.Load(), DesktopSettings());
    EXPECT_TRUE(Names().isEmpty());
}

TEST_F(SettingsStoreTest, DamagedFileIsCopiedAsideByteForByteAndTheDefaultsUsed) {
    const QString path = PathOf(QStringLiteral("desktop.json"));
    static constexpr char Damaged[] = "{\"tenantId\": \"half\x00way";
    const QByteArray damaged(Damaged, sizeof Damaged - 1);  // with the NUL inside, without the final one
    WriteBytes(path, damaged);
    WriteBytes(path + QStringLiteral(".damaged"), "an earlier copy");
    SettingsStore store(path);
    EXPECT_EQ(store.Load(), DesktopSettings());
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".damaged")), damaged);
    EXPECT_EQ(ReadBytes(path), damaged);  // stays until the next save
    EXPECT_EQ(Names(), QStringList({QStringLiteral("desktop.json"), QStringLiteral("desktop.json.damaged")}));

    WriteBytes(path, R"({"useAzureCli": "yes"})");
    EXPECT_EQ(store.Load(), DesktopSettings());
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".damaged")), QByteArray(R"({"useAzureCli": "yes"})"));
}

TEST_F(SettingsStoreTest, FileThatCannotBeReadFailsTheLoad) {
    const QString path = PathOf(QStringLiteral("desktop.json"));
    ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
    SettingsStore store(path);
    EXPECT_THROW(store.Load(), FileAccessException);
    if (RunsAsRoot())
        return;
    const QString locked = PathOf(QStringLiteral("locked.json"));
    WriteBytes(locked, "{}");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    EXPECT_THROW(SettingsStore(locked).Load(), FileAccessException);
}

TEST_F(SettingsStoreTest, SaveWritesTheFileMakesItCurrentAndTellsListenersInOrder) {
    const QString path = PathOf(QStringLiteral("new/folder/desktop.json"));
    SettingsStore store(path);
    QStringList heard;
    QObject::connect(&store, &SettingsStore::Changed,
                     [&] { heard << QStringLiteral("first ") + store.Current().TenantId.value_or(QString()); });
    QObject::connect(&store, &SettingsStore::Changed, [&] { heard << QStringLiteral("second"); });

    store.Save(Custom());
    EXPECT_EQ(store.Current(), Custom());
    EXPECT_EQ(heard, QStringList({QStringLiteral("first contoso.onmicrosoft.com"), QStringLiteral("second")}));
    EXPECT_EQ(ReadBytes(path), SettingsFile::Write(Custom()));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    EXPECT_EQ(SettingsStore(path).Load(), Custom());
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("desktop.json")}));
}

TEST_F(SettingsStoreTest, FailedSaveChangesNothingAndLeavesNoTemporaryFile) {
    const QString path = PathOf(QStringLiteral("desktop.json"));
    SettingsStore store(path);
    store.Save(DesktopSettings());
    const QByteArray before = ReadBytes(path);
    QSignalSpy changed(&store, &SettingsStore::Changed);

    // The target is replaced by a folder that is not empty: the rename fails.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    EXPECT_THROW(store.Save(Custom()), FileAccessException);
    EXPECT_EQ(store.Current(), DesktopSettings());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(Names(), QStringList());  // only the folder: no ".tmp" left
    QDir(path).removeRecursively();

    // A folder that cannot be made (a file stands in its way).
    WriteBytes(PathOf(QStringLiteral("blocker")), "x");
    SettingsStore blocked(PathOf(QStringLiteral("blocker/desktop.json")));
    EXPECT_THROW(blocked.Save(Custom()), FileAccessException);

    if (RunsAsRoot())
        return;
    WriteBytes(path, before);
    ASSERT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 0500), 0);
    EXPECT_THROW(store.Save(Custom()), FileAccessException);
    ::chmod(QFile::encodeName(folder_.path()).constData(), 0700);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(Names(), QStringList({QStringLiteral("desktop.json")}));
}

TEST(StoreFile, TemporaryNamesAreTheTargetADotThirtyTwoHexDigitsAndTmp) {
    const QString a = StoreFile::TemporaryPathFor(QStringLiteral("/x/desktop.json"));
    const QString b = StoreFile::TemporaryPathFor(QStringLiteral("/x/desktop.json"));
    const QRegularExpression form(QStringLiteral("^/x/desktop\\.json\\.[0-9a-f]{32}\\.tmp$"));
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

TEST(StoreFile, KeepDamagedOfAMissingFileDoesNothing) {
    QTemporaryDir folder;
    StoreFile::KeepDamaged(folder.filePath(QStringLiteral("absent.json")));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST(StoreFile, WriteReplacesTheWholeFileAsUtf8) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.json"));
    WriteBytes(path, QByteArray(1000, 'x'));
    StoreFile::Write(path, QStringLiteral("\u00e9t\u00e9"));
    EXPECT_EQ(ReadBytes(path), QByteArray("\xC3\xA9t\xC3\xA9"));
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests

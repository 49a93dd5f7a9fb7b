// The settings dialog's view model and the theme it switches.

#include "DesktopTestSupport.h"

#include "Desktop/Settings/SettingsFile.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/Themes/SystemColorScheme.h"
#include "Desktop/Themes/Theme.h"
#include "Desktop/Themes/ThemeSwitcher.h"
#include "Desktop/ViewModels/SettingsViewModel.h"
#include "tests/support/fixtures/FakeDialogs.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace Vantrel::Desktop::Tests {
namespace {

using Settings::DesktopSettings;
using Settings::ThemeChoice;
using Themes::Theme;
using Themes::ThemeVariant;
using ViewModels::SettingsViewModel;

class SettingsViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        store_ = std::make_unique<Settings::SettingsStore>(Path(QStringLiteral("desktop.json")));
    }
    QString Path(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    void Stored(const DesktopSettings& settings) { store_->SetCurrent(settings); }

    QTemporaryDir folder_;
    std::unique_ptr<Settings::SettingsStore> store_;
};

TEST_F(SettingsViewModelTest, ShowsTheStoredSettings) {
    DesktopSettings stored;
    stored.TenantId = QStringLiteral("t-1");
    stored.UseAzureCli = true;
    stored.Diagnostics = true;
    Stored(stored);
    SettingsViewModel model(*store_);
    EXPECT_EQ(model.TenantId(), QStringLiteral("t-1"));
    EXPECT_EQ(model.RulesFile(), QStringLiteral(""));
    EXPECT_TRUE(model.UseAzureCli());
    EXPECT_TRUE(model.Diagnostics());
    EXPECT_EQ(SettingsViewModel::ThemeNames(),
              QStringList({QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("System")}));

    const std::pair<ThemeChoice, int> themes[] = {
        {ThemeChoice::Light, 0}, {ThemeChoice::Dark, 1}, {ThemeChoice::System, 2}, {static_cast<ThemeChoice>(5), -1}};
    for (const auto& [theme, index] : themes) {
        DesktopSettings withTheme;
        withTheme.Theme = theme;
        Stored(withTheme);
        EXPECT_EQ(SettingsViewModel(*store_).ThemeIndex(), index);
    }
    EXPECT_FALSE(model.HasError());
    EXPECT_TRUE(model.LogsFolder().endsWith(QStringLiteral("/Vantrel/logs")));
}

TEST_F(SettingsViewModelTest, SavesTrimmedValuesAndBlankAsNone) {
    const QString rules = Path(QStringLiteral("vantrel.json"));
    WriteBytes(rules, "{}");
    SettingsViewModel model(*store_);
    QSignalSpy saved(&model, &SettingsViewModel::Saved);
    model.SetTenantId(QStringLiteral("   "));
    model.SetRulesFile(QStringLiteral("  ") + rules + QStringLiteral(" "));
    model.SetThemeIndex(0);
    model.SetDiagnostics(true);
    model.SaveCommand()->execute();
    EXPECT_EQ(saved.count(), 1);
    DesktopSettings expected;
    expected.RulesFile = rules;
    expected.Theme = ThemeChoice::Light;
    expected.Diagnostics = true;
    EXPECT_EQ(store_->Current(), expected);
    EXPECT_EQ(ReadBytes(store_->Path()), Settings::SettingsFile::Write(expected));

    model.SetThemeIndex(-1);
    model.SetRulesFile(QString());
    model.Save();
    EXPECT_EQ(store_->Current().Theme, ThemeChoice::System);
    EXPECT_EQ(store_->Current().RulesFile, std::nullopt);
}

TEST_F(SettingsViewModelTest, MissingRulesFileIsRefusedAndNothingIsSaved) {
    SettingsViewModel model(*store_);
    QSignalSpy saved(&model, &SettingsViewModel::Saved);
    QSignalSpy changed(store_.get(), &Settings::SettingsStore::Changed);
    const QString missing = Path(QStringLiteral("nowhere.json"));
    model.SetRulesFile(QStringLiteral(" ") + missing);
    model.Save();
    EXPECT_EQ(model.Error(), QStringLiteral("Rules file not found: ") + missing);
    EXPECT_TRUE(model.HasError());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFile::exists(store_->Path()));

    model.SetRulesFile(folder_.path());  // a folder is not a file
    model.Save();
    EXPECT_EQ(model.Error(), QStringLiteral("Rules file not found: ") + folder_.path());
}

TEST_F(SettingsViewModelTest, FailedWriteShowsItsMessageAndKeepsTheStoredSettings) {
    Settings::SettingsStore blocked(Path(QStringLiteral("file/desktop.json")));
    WriteBytes(Path(QStringLiteral("file")), "in the way");
    SettingsViewModel model(blocked);
    QSignalSpy saved(&model, &SettingsViewModel::Saved);
    model.SetTenantId(QStringLiteral("t"));
    model.Save();
    EXPECT_TRUE(model.Error().startsWith(QStringLiteral("Could not save the settings: Vantrel cannot write ")))
        << model.Error().toStdString();
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(blocked.Current(), DesktopSettings());
}

TEST_F(SettingsViewModelTest, PickedFilesAreTakenOnlyWithALocalPath) {
    SettingsViewModel model(*store_);
    model.pickRulesFile(QUrl(QStringLiteral("https://example.com/vantrel.json")));
    EXPECT_EQ(model.RulesFile(), QStringLiteral(""));
    model.pickRulesFile(QUrl::fromLocalFile(QStringLiteral("/home/jane/vantrel.json")));
    EXPECT_EQ(model.RulesFile(), QStringLiteral("/home/jane/vantrel.json"));
}

// Sets environment variables for its lifetime (none: unset), then puts
// them back.
class Environment {
public:
    Environment(std::initializer_list<std::pair<const char*, std::optional<QByteArray>>> values) {
        for (const auto& [name, value] : values) {
            kept_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            Set(name, value);
        }
    }
    ~Environment() {
        for (const auto& [name, value] : kept_)
            Set(name, value);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    static void Set(const char* name, const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<QByteArray>>> kept_;
};

TEST_F(SettingsViewModelTest, TheLogsFolderIsTheFullPerUserPathAlsoInAFreshHome) {
    QTemporaryDir home;  // a fresh home: no ~/.local/share yet
    QString logs;
    {
        const Environment fresh{{"HOME", home.path().toUtf8()}, {"XDG_DATA_HOME", std::nullopt}};
        logs = SettingsViewModel(*store_).LogsFolder();
    }
    EXPECT_EQ(logs, home.path() + QStringLiteral("/.local/share/Vantrel/logs"));
}

TEST_F(SettingsViewModelTest, BrowsePicksTheRulesFileThroughThePicker) {
    EXPECT_FALSE(SettingsViewModel(*store_).BrowseCommand()->CanExecute());  // no picker: no browsing

    Testing::FakeFilePicker picker;
    picker.paths = {QStringLiteral("/home/jane/vantrel.json"), QString()};
    SettingsViewModel model(*store_, &picker);
    ASSERT_TRUE(model.BrowseCommand()->CanExecute());
    model.BrowseCommand()->execute();
    EXPECT_TRUE(WaitUntil([&] { return model.RulesFile() == QStringLiteral("/home/jane/vantrel.json"); }));
    ASSERT_EQ(picker.picks.size(), 1u);
    EXPECT_FALSE(picker.picks[0].Save);
    EXPECT_EQ(picker.picks[0].Request.Title, QStringLiteral("Choose a vantrel.json rules file"));
    EXPECT_EQ(picker.picks[0].Request.NameFilters, QStringList({QStringLiteral("Rules file (*.json)")}));

    model.BrowseCommand()->execute();  // dismissed: the file stays
    ASSERT_TRUE(WaitUntil([&] { return picker.picks.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.RulesFile(), QStringLiteral("/home/jane/vantrel.json"));
}

TEST_F(SettingsViewModelTest, SavingAThemeSwitchesTheApplicationAtOnce) {
    Theme& theme = Theme::Instance();
    Themes::ThemeSwitcher::Follow(theme, *store_);
    EXPECT_EQ(theme.RequestedVariant(), ThemeVariant::Default);
    SettingsViewModel model(*store_);
    model.SetThemeIndex(1);
    model.Save();
    EXPECT_EQ(theme.RequestedVariant(), ThemeVariant::Dark);
    EXPECT_TRUE(theme.Dark());
    const QColor darkWindow = theme.Window();
    model.SetThemeIndex(0);
    model.Save();
    EXPECT_FALSE(theme.Dark());
    EXPECT_NE(theme.Window(), darkWindow);
    theme.SetRequestedVariant(ThemeVariant::Default);
}

TEST(ThemeSwitcher, MapsChoicesToVariants) {
    EXPECT_EQ(Themes::ThemeSwitcher::ToVariant(ThemeChoice::Light), ThemeVariant::Light);
    EXPECT_EQ(Themes::ThemeSwitcher::ToVariant(ThemeChoice::Dark), ThemeVariant::Dark);
    EXPECT_EQ(Themes::ThemeSwitcher::ToVariant(ThemeChoice::System), ThemeVariant::Default);
    EXPECT_EQ(Themes::ThemeSwitcher::ToVariant(static_cast<ThemeChoice>(9)), ThemeVariant::Default);
}

TEST(Theme, TagColoursAreTheSameInBothModesButTheNeutralOne) {
    Theme& theme = Theme::Instance();
    theme.SetRequestedVariant(ThemeVariant::Light);
    const QColor lightMuted = theme.MutedText();
    theme.SetRequestedVariant(ThemeVariant::Dark);
    EXPECT_NE(theme.MutedText(), lightMuted);
    for (const char* kind : {"warn", "differs", "source", "target", "failed"}) {
        EXPECT_EQ(theme.tagBackground(QString::fromUtf8(kind), false),
                  theme.tagBackground(QString::fromUtf8(kind), true))
            << kind;
        EXPECT_EQ(theme.tagText(QString::fromUtf8(kind), false), theme.tagText(QString::fromUtf8(kind), true)) << kind;
    }
    EXPECT_EQ(theme.tagBackground(QStringLiteral("differs"), true), QColor(0xD9, 0xA3, 0x00));
    EXPECT_EQ(theme.tagText(QStringLiteral("differs"), true), QColor(Qt::black));
    EXPECT_EQ(theme.tagBackground(QStringLiteral("source"), true), QColor(0x2E, 0x9E, 0x4F));
    EXPECT_EQ(theme.tagBackground(QStringLiteral("failed"), true), QColor(0xD6, 0x45, 0x45));
    EXPECT_EQ(theme.tagText(QStringLiteral("target"), true), QColor(Qt::white));
    EXPECT_EQ(theme.tagBackground(QString(), true), theme.Line());
    EXPECT_EQ(theme.tagText(QString(), true), theme.Text());
    EXPECT_NE(theme.tagText(QString(), false), theme.Text());
    theme.SetRequestedVariant(ThemeVariant::Default);
}

// A desktop portal's settings interface, on a bus name of the test's own.
class FakePortal : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    FakePortal(QObject* parent, bool readOne) : QDBusAbstractAdaptor(parent), readOne_(readOne) {}
    uint value = 0;

    void Change(uint newValue) {
        value = newValue;
        emit SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                            QDBusVariant(QVariant::fromValue(newValue)));
    }

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key, const QDBusMessage& message) {
        if (!readOne_) {
            message.setDelayedReply(true);
            QDBusConnection::sessionBus().send(
                message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no")));
            return {};
        }
        return Value(group, key);
    }
    // The older method wraps the value once more.
    QDBusVariant Read(const QString& group, const QString& key) {
        return QDBusVariant(QVariant::fromValue(Value(group, key)));
    }

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QDBusVariant Value(const QString& group, const QString& key) const {
        if (group == QStringLiteral("org.freedesktop.appearance") && key == QStringLiteral("color-scheme"))
            return QDBusVariant(QVariant::fromValue(value));
        return QDBusVariant(QVariant::fromValue(QStringLiteral("other")));
    }
    bool readOne_;
};

class SystemColorSchemeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            GTEST_SKIP() << "No D-Bus session bus.";
        service_ = QStringLiteral("org.vantrel.test.portal.p%1").arg(QCoreApplication::applicationPid());
        portal_ = new FakePortal(&host_, GetParam());
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &host_));
        ASSERT_TRUE(bus.registerService(service_));
    }
    void TearDown() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(service_);
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    }

    QObject host_;
    FakePortal* portal_ = nullptr;
    QString service_;
};

TEST_P(SystemColorSchemeTest, FollowsThePortalLive) {
    portal_->value = 1;
    Themes::SystemColorScheme scheme(nullptr, service_);
    QSignalSpy changed(&scheme, &Themes::SystemColorScheme::Changed);
    ASSERT_TRUE(WaitUntil([&] { return scheme.PrefersDark(); }));
    EXPECT_EQ(scheme.PortalPreference(), Themes::SystemColorScheme::Preference::Dark);

    // The bus learns who owns the portal's name on its own time: the change
    // is announced until it has been heard.
    ASSERT_TRUE(WaitUntil([&] {
        portal_->Change(2);
        return !scheme.PrefersDark();
    }));
    EXPECT_EQ(changed.count(), 2);

    ASSERT_TRUE(WaitUntil([&] {
        portal_->Change(0);  // no preference: the palette decides
        return scheme.PortalPreference() == Themes::SystemColorScheme::Preference::None;
    }));
    EXPECT_EQ(scheme.PrefersDark(), Themes::SystemColorScheme::PaletteIsDark());
}

INSTANTIATE_TEST_SUITE_P(ReadOneAndRead, SystemColorSchemeTest, ::testing::Values(true, false));

TEST(SystemColorScheme, WithoutAPortalFollowsThePalette) {
    Themes::SystemColorScheme scheme(nullptr, QStringLiteral("org.vantrel.test.nobody"));
    QSignalSpy changed(&scheme, &Themes::SystemColorScheme::Changed);
    const QPalette before = QGuiApplication::palette();
    EXPECT_FALSE(scheme.PrefersDark());
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(scheme.PrefersDark());
    EXPECT_GE(changed.count(), 1);
    QGuiApplication::setPalette(before);
    EXPECT_FALSE(scheme.PrefersDark());
}

TEST(SystemColorScheme, ReadsPortalValues) {
    using P = Themes::SystemColorScheme::Preference;
    EXPECT_EQ(Themes::SystemColorScheme::FromPortalValue(QVariant::fromValue(1u)), P::Dark);
    EXPECT_EQ(Themes::SystemColorScheme::FromPortalValue(QVariant::fromValue(2u)), P::Light);
    EXPECT_EQ(Themes::SystemColorScheme::FromPortalValue(QVariant::fromValue(0u)), P::None);
    EXPECT_EQ(Themes::SystemColorScheme::FromPortalValue(QVariant::fromValue(7u)), P::None);
    EXPECT_EQ(Themes::SystemColorScheme::FromPortalValue(QVariant(QStringLiteral("1"))), P::None);
    EXPECT_EQ(Themes::SystemColorScheme::FromPortalValue(
                  QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)))))),
              P::Dark);
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests

#include "SettingsViewModelTests.moc"

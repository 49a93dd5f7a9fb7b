#include "Core/Identity/OsSecretStore.h"

#include "TestSupport.h"
#include "tests/support/fixtures/KeyringTestLock.h"

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>


namespace Vantrel::Core::Identity {
namespace {

std::string S(const QString& text) { return text.toStdString(); }

const SecretSchema& TestSchema() {
    static const SecretSchema schema = {
        "com.vantrel.secrets",
        SECRET_SCHEMA_NONE,
        {
            {"Product", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"Kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return schema;
}

// The keyring item as libsecret sees it, read around the store under test.
std::optional<QByteArray> RawItem() {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(&TestSchema(), nullptr, &error, "Product", "Vantrel", "Kind",
                                                "Saved secrets", nullptr);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return std::nullopt;
    }
    if (!secret)
        return std::nullopt;
    QByteArray text(secret);
    secret_password_free(secret);
    return text;
}

void WriteRawItem(const char* text) {
    GError* error = nullptr;
    secret_password_store_sync(&TestSchema(), "default", "Vantrel saved secrets", text, nullptr, &error, "Product",
                               "Vantrel", "Kind", "Saved secrets", nullptr);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
}

void ClearRawItem() {
    secret_password_clear_sync(&TestSchema(), nullptr, nullptr, "Product", "Vantrel", "Kind", "Saved secrets", nullptr);
}


// Runs only inside scripts/test-session, so the user's own keyring is never
// touched; each test starts without the item.
class SecretStoreInSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("VANTREL_TEST_SESSION") != QStringLiteral("1"))
            GTEST_SKIP() << "Run through scripts/test-session (private D-Bus and keyring).";
        ASSERT_TRUE(folder_.isValid());
        lock_.emplace();
        ClearRawItem();
    }
    void TearDown() override {
        if (lock_)
            ClearRawItem();
        lock_.reset();
    }

    std::optional<Vantrel::Testing::KeyringTestLock> lock_;

    QString Marker() const { return QDir(folder_.path()).filePath(QStringLiteral("secrets.bin")); }

    QTemporaryDir folder_;
};

TEST_F(SecretStoreInSession, StoresReadsReplacesAndRemoves) {
    OsSecretStore store(folder_.path());
    EXPECT_FALSE(store.Get(QStringLiteral("sql-login:a")).has_value());
    store.Set(QStringLiteral("sql-login:a"), QStringLiteral("first"));
    store.Set(QStringLiteral("sql-login:a"), QStringLiteral("pässword \"quoted\""));
    store.Set(QStringLiteral("SQL-LOGIN:A"), QStringLiteral("other"));
    EXPECT_EQ(store.Get(QStringLiteral("sql-login:a")), QStringLiteral("pässword \"quoted\""));
    EXPECT_EQ(store.Get(QStringLiteral("SQL-LOGIN:A")), QStringLiteral("other"));
    EXPECT_TRUE(QFileInfo::exists(Marker()));
    EXPECT_EQ(QFileInfo(Marker()).size(), 0);

    // Another object over the same item sees the same secrets.
    OsSecretStore other(folder_.path());
    EXPECT_EQ(other.Get(QStringLiteral("SQL-LOGIN:A")), QStringLiteral("other"));

    EXPECT_TRUE(store.Remove(QStringLiteral("sql-login:a")));
    EXPECT_FALSE(store.Get(QStringLiteral("sql-login:a")).has_value());
    EXPECT_TRUE(RawItem().has_value());
    EXPECT_TRUE(store.Remove(QStringLiteral("SQL-LOGIN:A")));
    EXPECT_FALSE(RawItem().has_value()) << "the last name gone clears the item";
    EXPECT_FALSE(QFileInfo::exists(Marker()));
    EXPECT_FALSE(store.Remove(QStringLiteral("SQL-LOGIN:A")));
}

TEST_F(SecretStoreInSession, KeepsOneCompactJsonObjectAsBase64InTheLabelledItem) {
    OsSecretStore store(folder_.path());
    store.Set(QStringLiteral("b"), QStringLiteral("2"));
    store.Set(QStringLiteral("a"), QStringLiteral("1"));
    const auto raw = RawItem();
    ASSERT_TRUE(raw);
    EXPECT_EQ(QByteArray::fromBase64(*raw), QByteArray(R"({"a":"1","b":"2"})"));

    GHashTable* attributes =
        secret_attributes_build(&TestSchema(), "Product", "Vantrel", "Kind", "Saved secrets", nullptr);
    GError* error = nullptr;
    GList* items = secret_service_search_sync(nullptr, &TestSchema(), attributes, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(attributes);
    ASSERT_EQ(error, nullptr);
    ASSERT_EQ(g_list_length(items), 1u);
    auto* item = static_cast<SecretItem*>(items->data);
    gchar* label = secret_item_get_label(item);
    EXPECT_STREQ(label, "Vantrel saved secrets");
    g_free(label);
    GHashTable* stored = secret_item_get_attributes(item);
    EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(stored, "Product")), "Vantrel");
    EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(stored, "Kind")), "Saved secrets");
    EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(stored, "xdg:schema")), "com.vantrel.secrets");
    g_hash_table_unref(stored);
    g_list_free_full(items, g_object_unref);
}

TEST_F(SecretStoreInSession, ReadsAnyJsonObjectOfStringsAndNull) {
    OsSecretStore store(folder_.path());
    WriteRawItem(QByteArray(R"( { "k" : "v\u00e9" , "x":"" } )").toBase64().constData());
    EXPECT_EQ(store.Get(QStringLiteral("k")), QStringLiteral("vé"));
    EXPECT_EQ(store.Get(QStringLiteral("x")), QStringLiteral(""));
    WriteRawItem(QByteArray("null").toBase64().constData());
    EXPECT_FALSE(store.Get(QStringLiteral("k")).has_value());
    store.Set(QStringLiteral("k"), QStringLiteral("new"));
    EXPECT_EQ(store.Get(QStringLiteral("k")), QStringLiteral("new"));
}

TEST_F(SecretStoreInSession, ADamagedItemIsReadAsNothingAndNotOverwritten) {
    OsSecretStore store(folder_.path());
    for (const char* damaged : {"not base64 !", "eyJ4IjoxfQ==" /* {"x":1} */, "WzFd" /* [1] */}) {
        WriteRawItem(damaged);
        EXPECT_FALSE(store.Get(QStringLiteral("x")).has_value()) << damaged;
        EXPECT_FALSE(store.Remove(QStringLiteral("x"))) << damaged;
        try {
            store.Set(QStringLiteral("x"), QStringLiteral("y"));
            ADD_FAILURE() << "Set over a damaged item must fail: " << damaged;
        } catch (const SecureStoreUnavailableException& e) {
            EXPECT_STREQ(e.what(), SecureStoreUnavailableException::Text);
            EXPECT_TRUE(e.nested_ptr());
        }
        EXPECT_EQ(RawItem(), QByteArray(damaged));
    }
}

TEST_F(SecretStoreInSession, RemovingAMissingNameDoesNotRewriteTheItem) {
    OsSecretStore store(folder_.path());
    store.Set(QStringLiteral("a"), QStringLiteral("1"));
    QFile::remove(Marker());
    EXPECT_FALSE(store.Remove(QStringLiteral("b")));
    EXPECT_FALSE(QFileInfo::exists(Marker())) << "no write happened";
    EXPECT_EQ(store.Get(QStringLiteral("a")), QStringLiteral("1"));
}

TEST_F(SecretStoreInSession, TwoObjectsWritingAtOnceLoseNothing) {
    OsSecretStore passwords(folder_.path());
    OsSecretStore keys(folder_.path());
    constexpr int perThread = 25;
    auto writer = [](OsSecretStore& store, const QString& prefix) {
        for (int i = 0; i < perThread; ++i)
            store.Set(prefix + QString::number(i), QStringLiteral("secret-%1").arg(i));
    };
    std::thread first(writer, std::ref(passwords), QStringLiteral("sql-login:"));
    std::thread second(writer, std::ref(keys), QStringLiteral("assistant-key:"));
    first.join();
    second.join();
    const auto map = SecretStoreJsonContext::Deserialize(QByteArray::fromBase64(RawItem().value_or("")));
    EXPECT_EQ(map.size(), static_cast<size_t>(2 * perThread));
    for (int i = 0; i < perThread; ++i) {
        EXPECT_EQ(keys.Get(QStringLiteral("sql-login:%1").arg(i)), QStringLiteral("secret-%1").arg(i));
        EXPECT_EQ(passwords.Get(QStringLiteral("assistant-key:%1").arg(i)), QStringLiteral("secret-%1").arg(i));
    }
}

// Child: a session bus address that leads nowhere.
const Tests::RegisterChild unreachable("secrets-unreachable", [] {
    OsSecretStore store(qEnvironmentVariable("VANTREL_TEST_FOLDER"));
    std::printf("get=%s\n", store.Get(QStringLiteral("a")) ? "value" : "none");
    std::printf("remove=%s\n", store.Remove(QStringLiteral("a")) ? "true" : "false");
    try {
        store.Set(QStringLiteral("a"), QStringLiteral("b"));
        std::printf("set=stored\n");
    } catch (const SecureStoreUnavailableException& e) {
        std::printf("set=%s\ninner=%s\n", e.what(), e.nested_ptr() ? "yes" : "no");
    }
    return 0;
});

TEST(SecretStoreUnreachable, GetGivesNothingRemoveFalseAndSetRaises) {
    QTemporaryDir folder;
    const auto result = Tests::RunChild(QStringLiteral("secrets-unreachable"),
                                        {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                          QStringLiteral("unix:path=") + folder.path() + QStringLiteral("/no-bus")},
                                         {QStringLiteral("VANTREL_TEST_FOLDER"), folder.path()}});
    ASSERT_EQ(result.ExitCode, 0);
    const QStringList lines = result.Output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << S(result.Output);
    EXPECT_EQ(lines[0], QStringLiteral("get=none"));
    EXPECT_EQ(lines[1], QStringLiteral("remove=false"));
    EXPECT_EQ(lines[2], QStringLiteral("set=") + QString::fromUtf8(SecureStoreUnavailableException::Text));
    EXPECT_EQ(lines[3], QStringLiteral("inner=yes"));
    EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/secrets.bin")));
}

// Child: stores a secret, locks the keyring's default collection (no
// display, so the unlock prompt cannot be shown), then uses the store.
const Tests::RegisterChild locked("secrets-locked", [] {
    OsSecretStore store(qEnvironmentVariable("VANTREL_TEST_FOLDER"));
    store.Set(QStringLiteral("keep"), QStringLiteral("1"));
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (!service)
        return 7;
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, "default", SECRET_COLLECTION_NONE, nullptr, &error);
    if (!collection)
        return 8;
    GList* objects = g_list_append(nullptr, collection);
    const gint count = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    if (count != 1)
        return 9;
    std::printf("get=%s\n", store.Get(QStringLiteral("keep")) ? "value" : "none");
    std::printf("remove=%s\n", store.Remove(QStringLiteral("keep")) ? "true" : "false");
    try {
        store.Set(QStringLiteral("a"), QStringLiteral("b"));
        std::printf("set=stored\n");
    } catch (const SecureStoreUnavailableException& e) {
        std::printf("set=%s\n", e.what());
    }
    GHashTable* attributes =
        secret_attributes_build(&TestSchema(), "Product", "Vantrel", "Kind", "Saved secrets", nullptr);
    GList* items = secret_service_search_sync(service, &TestSchema(), attributes, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(attributes);
    std::printf("items=%u locked=%s\n", g_list_length(items), secret_collection_get_locked(collection) ? "yes" : "no");
    g_list_free_full(items, g_object_unref);
    g_object_unref(collection);
    g_object_unref(service);
    return 0;
});

// Locking the shared session's keyring would disturb other tests, so this
// one starts a D-Bus session and keyring of its own.
TEST(SecretStoreLocked, ALockedKeyringGivesNothingAndKeepsTheItem) {
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    const auto result = Tests::RunChildInPrivateKeyring(QStringLiteral("secrets-locked"),
                                                        {{QStringLiteral("VANTREL_TEST_FOLDER"), store.path()}});
    if (!result)
        GTEST_SKIP() << "dbus-run-session and gnome-keyring-daemon are needed.";
    ASSERT_EQ(result->ExitCode, 0) << S(result->Errors);
    const QStringList lines = result->Output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("get=none"));
    EXPECT_EQ(lines[1], QStringLiteral("remove=false"));
    EXPECT_EQ(lines[2], QStringLiteral("set=") + QString::fromUtf8(SecureStoreUnavailableException::Text));
    EXPECT_EQ(lines[3], QStringLiteral("items=1 locked=yes")) << "the saved secrets were not replaced";
}

TEST(SecretStoreJson, SerializesCompactlyInNameOrder) {
    const OsSecretStore::SecretMap map{{QStringLiteral("b"), QStringLiteral("x\"y")},
                                       {QStringLiteral("B"), QStringLiteral("é")}};
    EXPECT_EQ(SecretStoreJsonContext::Serialize(map), QByteArray("{\"B\":\"\xC3\xA9\",\"b\":\"x\\\"y\"}"));
    EXPECT_EQ(SecretStoreJsonContext::Deserialize(SecretStoreJsonContext::Serialize(map)), map);
}

}  // namespace
}  // namespace Vantrel::Core::Identity

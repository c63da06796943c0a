#include "DeploymentTest.h"

#include "JsonString.h"
#include "TestPackage.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <future>
#include <random>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Runs statements on the registry file through a connection of its own, as a registry
// written by an earlier daemon or changed by hand would hold them.
void changeRegistry(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path.toUtf8().constData(), &db));
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(SQLITE_OK, result) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace

// The getProducts answer, byte for byte: member order, escaping (the solidus too),
// non-ASCII text as UTF-8 (characters outside Latin-1 are stored as "?"), control
// characters, quotes and backslashes in parameters, versions newest change first (ties in
// the order stored), parameter sets in their serialised form (a stored text that does not
// serialise back unchanged is given as the set read from it), an application without
// versions, and rows that name no application or repeat a base URL.
TEST_F(DeploymentTest, ProductsAnswerIsPinnedByteForByte)
{
    stage(QString::fromUtf8("B\xc3\xbcro \xe6\x97\xa5"), "1.0", QString::fromUtf8("/b\xc3\xbcro"));
    TestPackage shop("Shop", "2.0");
    const QJsonObject staged = call(stageRequest(
        shop.build(), R"({"baseUrl":"\/shop","z":"x\/y"})",
        R"({"quote":"say \"hi\"","back\\slash":"C:\\dir\\","ctl":"a\u0001b\nc\td\u001fe\u007f","n\u00e9":"\u00e9t\u00e9"})"));
    ASSERT_EQ(1, staged["status"].toInt()) << staged["errorString"].toString().toStdString();
    stage("Shop", "2.1");
    changeRegistry(path("registry.db"),
                   // Times that do not depend on the clock; 2.0 and 2.1 tie.
                   "UPDATE APPLICATION_VERSION SET LAST_UPDATED = 1700000000 + (id = 1) * 5;"
                   // No versions; Latin-1 text beyond ASCII in the name and base URL.
                   "INSERT INTO APPLICATIONS VALUES (NULL, CAST(X'456D707479A0FF' AS TEXT), '/empty');"
                   // Two rows with one base URL: the later one counts.
                   "INSERT INTO APPLICATIONS VALUES (NULL, 'Old twin', '/twin');"
                   "INSERT INTO APPLICATIONS VALUES (NULL, 'New twin', '/twin');"
                   "INSERT INTO APPLICATION_VERSION VALUES (NULL, '0.9', 4, 2, 1600000000, NULL, NULL, NULL);"
                   "INSERT INTO APPLICATION_VERSION VALUES (NULL, '1.0', 5, 1, 1600000001, '', 'b;#*2;#*a;#*1;#*',"
                   " 'k;#*v;#*dangling');"
                   "INSERT INTO APPLICATION_VERSION VALUES (NULL, '3.0', 99, 0, 1600000002, '', '', '');");
    const QByteArray expected =
        "{"
        "\"\\/b\xc3\xbcro\":{\"baseUrl\":\"\\/b\xc3\xbcro\",\"name\":\"B\xc3\xbcro ?\",\"versions\":{"
        "\"1.0\":{\"baseUrl\":\"\\/b\xc3\xbcro\",\"name\":\"B\xc3\xbcro ?\",\"status\":0,\"version\":\"1.0\","
        "\"lastUpdated\":1700000005,\"userParams\":\"\",\"ydParams\":\"baseUrl;#*\\/b\xc3\xbcro;#*\"}}},"
        "\"\\/empty\":{\"baseUrl\":\"\\/empty\",\"name\":\"Empty\xc2\xa0\xc3\xbf\",\"versions\":{}},"
        "\"\\/shop\":{\"baseUrl\":\"\\/shop\",\"name\":\"Shop\",\"versions\":{"
        "\"2.0\":{\"baseUrl\":\"\\/shop\",\"name\":\"Shop\",\"status\":0,\"version\":\"2.0\","
        "\"lastUpdated\":1700000000,"
        "\"userParams\":\"back\\\\slash;#*C:\\\\dir\\\\;#*ctl;#*a\\u0001b\\nc\\td\\u001Fe\x7f;#*n\xc3\xa9;#*\xc3\xa9t\xc3\xa9;#*"
        "quote;#*say \\\"hi\\\";#*\","
        "\"ydParams\":\"baseUrl;#*\\/shop;#*z;#*x\\/y;#*\"},"
        "\"2.1\":{\"baseUrl\":\"\\/shop\",\"name\":\"Shop\",\"status\":0,\"version\":\"2.1\","
        "\"lastUpdated\":1700000000,\"userParams\":\"\",\"ydParams\":\"baseUrl;#*\\/shop;#*\"}}},"
        "\"\\/twin\":{\"baseUrl\":\"\\/twin\",\"name\":\"New twin\",\"versions\":{"
        "\"1.0\":{\"baseUrl\":\"\\/twin\",\"name\":\"New twin\",\"status\":1,\"version\":\"1.0\","
        "\"lastUpdated\":1600000001,\"userParams\":\"a;#*1;#*b;#*2;#*\",\"ydParams\":\"k;#*v;#*\"}}}"
        "}";
    EXPECT_EQ(expected, answer(R"({"cmd":"getProducts"})"));
}

// Each change is in the next answer, although the answer before it may be kept: it equals
// what the registry gives when read afresh.
TEST_F(DeploymentTest, EveryCommittedChangeIsInTheNextProductsAnswer)
{
    TestPackage first("Shop", "1.0");
    TestPackage second("Shop", "1.1");
    const QByteArray changes[] = {
        stageRequest(first.build(), R"({"baseUrl":"\/shop"})"),
        stageRequest(second.build(), R"({"baseUrl":"\/shop"})"),
        idRequest("activate", "/shop@1.0"),
        idRequest("activate", "/shop@1.1"),
        idRequest("rollback", "/shop"),
        idRequest("remove", "/shop"),
    };
    for (const QByteArray& change : changes) {
        const QByteArray before = answer(R"({"cmd":"getProducts"})");
        EXPECT_EQ(1, call(change)["status"].toInt()) << change.constData();
        const QByteArray after = answer(R"({"cmd":"getProducts"})");
        EXPECT_NE(before, after) << change.constData();
        EXPECT_EQ(_registry->productsJson(), after) << change.constData();
    }
}

// Readers racing stages: each answer is whole, no reader ever gets fewer versions than it
// has seen before, and once the stages are done the answer is the registry's.
TEST_F(DeploymentTest, ProductsReadWhileChangesCommitNeverGoBack)
{
    std::atomic<bool> done{false};
    const auto reader = [&] {
        qsizetype seen = 0;
        int wrong = 0;
        while (!done) {
            const QJsonDocument products = QJsonDocument::fromJson(_commands->answer(R"({"cmd":"getProducts"})"));
            const qsizetype versions = products["/shop"]["versions"].toObject().size();
            wrong += !products.isObject() || versions < seen;
            seen = std::max(seen, versions);
        }
        return wrong;
    };
    std::future<int> first = std::async(std::launch::async, reader);
    std::future<int> second = std::async(std::launch::async, reader);
    for (int version = 0; version < 8; ++version)
        stage("Shop", QString("1.%1").arg(version));
    done = true;
    EXPECT_EQ(0, first.get());
    EXPECT_EQ(0, second.get());
    EXPECT_EQ(_registry->productsJson(), answer(R"({"cmd":"getProducts"})"));
}

namespace {

// Random registry rows from a fixed seed: texts of bytes that need escaping, Latin-1
// beyond ASCII and NUL; parameter texts whole or broken; base URLs that repeat; versions
// of no application; times that tie.
class RandomRows
{
public:
    explicit RandomRows(unsigned seed) : _random(seed) {}

    void write(const QString& path, int applications, int versions)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.toUtf8().constData(), &db));
        for (int i = 0; i < applications; ++i)
            insert(db, "INSERT INTO APPLICATIONS VALUES (NULL, ?, ?)", {text(10), "/" + baseUrlText()});
        for (int i = 0; i < versions; ++i) {
            const int application = int(_random() % (applications + 1)) + 1;
            const QByteArray row = QByteArray::number(application) + ", " + QByteArray::number(_random() % 3) + ", "
                                   + QByteArray::number(1700000000 + _random() % 4);
            insert(db, "INSERT INTO APPLICATION_VERSION VALUES (NULL, ?, " + row + ", '', ?, ?)",
                   {text(5), parameters(), parameters()});
        }
        sqlite3_close(db);
    }

private:
    static void insert(sqlite3* db, const QByteArray& sql, const QList<QByteArray>& texts)
    {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr)) << sqlite3_errmsg(db);
        for (int i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(statement, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
        EXPECT_EQ(SQLITE_DONE, sqlite3_step(statement)) << sqlite3_errmsg(db);
        sqlite3_finalize(statement);
    }

    QByteArray pick(const QByteArray& alphabet, int most)
    {
        QByteArray text;
        for (int n = int(_random() % (most + 1)); n > 0; --n)
            text += alphabet[qsizetype(_random() % alphabet.size())];
        return text;
    }

    QByteArray text(int most) { return pick(QByteArray("\0\x01\b\t\n\f\r\x1f \"/\\\x7f\x80\xa0\xe9\xff" "ab;#*", 23), most); }
    QByteArray baseUrlText() { return pick("ab\xe9", 3); }

    QByteArray parameters()
    {
        QByteArray serialized;
        for (int n = int(_random() % 4); n > 0; --n)
            serialized += text(4) + (_random() % 4 ? ";#*" : "");
        return serialized;
    }

    std::mt19937 _random;
};

} // namespace

// The answer written from the columns is the one the records give, also for rows that no
// command writes.
TEST_F(DeploymentTest, ProductsAnswerIsTheRecordsJsonForRandomRows)
{
    RandomRows(20240611).write(path("registry.db"), 120, 400);
    QByteArray expected = "{";
    for (const YDApplication& application : _registry->applications()) {
        if (expected.size() > 1)
            expected += ',';
        expected += (jsonString(application.getBaseUrl()) + ':' + application.toJson()).toUtf8();
    }
    expected += '}';
    ASSERT_GT(expected.size(), 10000);
    EXPECT_EQ(expected, answer(R"({"cmd":"getProducts"})"));
}

/*
 * Builds JSON sample documents for benchmarks. recordArray joins flat pseudo-random records until
 * a size is reached, request returns a fixed literal, and stageAnswer serialises a version record
 * inside a success response using the record classes' own toJson.
 */
#include "SampleJson.h"

#include "YDApplicationVersion.h"
#include "YDRequestResponse.h"

#include <QRandomGenerator>

namespace {

QByteArray record(QRandomGenerator& random)
{
    // The name reuses the id modulo 977, so id 1000 gives "app-23".
    const int id = random.bounded(100000);
    return QByteArray("{\"id\":") + QByteArray::number(id)
           + ",\"name\":\"app-" + QByteArray::number(id % 977)
           + "\",\"version\":\"" + QByteArray::number(random.bounded(10)) + '.'
           + QByteArray::number(random.bounded(20)) + '.' + QByteArray::number(random.bounded(100))
           + "\",\"status\":" + QByteArray::number(random.bounded(5))
           + ",\"host\":\"web-" + QByteArray::number(random.bounded(64))
           + "\",\"port\":" + QByteArray::number(8000 + random.bounded(1000)) + '}';
}

} // namespace

QByteArray SampleJson::recordArray(int minBytes)
{
    // The seed is fixed, so every call draws the same sequence and returns identical bytes.
    QRandomGenerator random(4711);
    QByteArray json("[");
    // Records are added until the size first reaches minBytes, so the result overshoots by up to
    // one record, its separator and the closing bracket.
    while (json.size() < minBytes) {
        // A size above 1 means a record follows "[", so the first record gets no leading comma.
        if (json.size() > 1)
            json += ",\n";
        json += record(random);
    }
    return json + ']';
}

QByteArray SampleJson::request()
{
    return QByteArrayLiteral(
        "{\"command\":\"getApplicationById\",\"requestId\":48213,\"params\":{\"applicationId\":17,"
        "\"baseUrl\":\"/shop\",\"version\":\"2.4.1\",\"status\":1,\"user\":\"deploy\",\"retries\":3,"
        "\"tags\":[\"blue\",\"eu-west\",\"canary\"]},\"timeout\":30}");
}

QByteArray SampleJson::stageAnswer()
{
    YDApplicationVersion version;
    version.setName("Shop");
    version.setBaseUrl("/shop");
    version.setVersion("2.4.1");
    version.setStatus(0);
    version.setLastUpdated(1767225600);
    YDPackageParameters yarlParams;
    yarlParams.addParam("baseUrl", "/shop");
    version.setYdParams(yarlParams);
    YDPackageParameters userParams;
    userParams.addParam("admin_email", "admin@example.com");
    version.setUserParams(userParams);
    // The answer is a success with the no-error code and an empty message, carrying the version's
    // JSON as data.
    YDRequestResponse answer(true, YD_ERROR_NO_ERROR, QString());
    answer.setData(version.toJson());
    return answer.toJson().toUtf8();
}

/*
 * Checks that YDRequestResponse serializes each mix of success flag, error code, error text and
 * data to exactly the expected JSON, and that its accessors return what was set.
 * Default-constructed and copied records are checked too.
 */
#include "YDRequestResponse.h"

#include <gtest/gtest.h>

TEST(RequestResponse, ToJsonOfEveryRecordShape)
{
    struct Case { bool success; YD_ERROR_CODE code; QString text; QString data; QString expected; };
    // As the table shows, "data" appears only when non-empty, and the error members only when the
    // code is not YD_ERROR_NO_ERROR. This holds even on success, and an error text passed with
    // YD_ERROR_NO_ERROR is dropped.
    const Case cases[] = {
        {true, YD_ERROR_NO_ERROR, "", "{\"a\":1}", "{\"status\":1,\"data\":{\"a\":1}}"},
        {false, YD_ERROR_SERVER_ERR, "T", "", "{\"status\":0,\"errorCode\":3,\"errorString\":\"T\"}"},
        {true, YD_ERROR_NO_ERROR, "", "", "{\"status\":1}"},
        {false, YD_ERROR_NO_ERROR, "ignored", "", "{\"status\":0}"},
        {true, YD_ERROR_TIMEOUT, "late", "[1]",
         "{\"status\":1,\"data\":[1],\"errorCode\":5,\"errorString\":\"late\"}"},
        // The error text is escaped, the data text is inserted as it is.
        {false, YD_ERROR_FILE_ERROR, "say \"no\"\nnow", "\"a/b\"\n",
         "{\"status\":0,\"data\":\"a/b\"\n,\"errorCode\":8,\"errorString\":\"say \\\"no\\\"\\nnow\"}"},
    };
    for (const Case& c : cases) {
        YDRequestResponse response(c.success, c.code, c.text);
        response.setData(c.data);
        EXPECT_EQ(c.expected, response.toJson());
    }
}

TEST(RequestResponse, ConstructedRecordKeepsItsValues)
{
    YDRequestResponse response(false, YD_ERROR_INVALID_PARAMETER, "bad id");
    EXPECT_FALSE(response.isNull());
    EXPECT_FALSE(response.isSuccessful());
    EXPECT_EQ(YD_ERROR_INVALID_PARAMETER, response.errorCode());
    EXPECT_EQ(QString("bad id"), response.errorString());
    EXPECT_TRUE(response.getData().isEmpty());
    response.setData("{}");
    // The copy is made after setData, so it must carry the data as well as the constructor values.
    YDRequestResponse copy = response;
    EXPECT_EQ(QString("{}"), copy.getData());
}

TEST(RequestResponse, NullRecordReadsAsAFailedAnswer)
{
    const YDRequestResponse response;
    EXPECT_TRUE(response.isNull());
    EXPECT_FALSE(response.isSuccessful());
    EXPECT_EQ(YD_ERROR_SERVER_ERR, response.errorCode());
    EXPECT_TRUE(response.errorString().isEmpty());
    EXPECT_TRUE(response.getData().isEmpty());
}

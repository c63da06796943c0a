#ifndef REFUSAL_H
#define REFUSAL_H

#include "YDDaemonError.h"

#include <QString>
#include <gtest/gtest.h>

// The text with which a check refuses a client's input, or "accepted" when it does not
// throw. A refusal must carry YD_ERROR_INVALID_PARAMETER.
template <typename Check>
QString refusal(Check check)
{
    try {
        check();
    } catch (const YDDaemonError& e) {
        EXPECT_EQ(YD_ERROR_INVALID_PARAMETER, e.errorCode());
        return e.errorString();
    }
    return "accepted";
}

#endif

#ifndef YDERRORCODE_H
#define YDERRORCODE_H

// Error codes shared by the daemon's answers, the protocol, the response record and the
// code of the exception a script receives.
enum YD_ERROR_CODE {
    YD_ERROR_NO_ERROR = 0,
    YD_ERROR_UNKNOWN = 1,
    YD_ERROR_INVALID_PARAMETER = 2,
    YD_ERROR_SERVER_ERR = 3,
    YD_ERROR_NETWORK_ERR = 4,
    YD_ERROR_TIMEOUT = 5,
    YD_ERROR_SCHEMA = 7,
    YD_ERROR_FILE_ERROR = 8
};

#endif

#ifndef YDMANAGERCOMMAND_H
#define YDMANAGERCOMMAND_H

#include "YDErrorCode.h"

#include <cstdint>

// What differs between the manager's daemon methods; everything else is the same call
// steps, run by YDManagerCall::run().
struct YDManagerCommand
{
    enum Parsing { NO_ARGUMENTS, BEFORE_CONNECTING, AFTER_CONNECTING };

    const char* name;             // the method's name and the daemon's command name
    uint32_t minArguments;
    uint32_t maxArguments;
    Parsing parsing;
    bool logsConnecting;          // "Connecting to daemon..." and "Successfully connected..."
    YD_ERROR_CODE connectFailure; // the code a failed connect raises
    bool answersOffOnFailure;     // a failed connect or a failed envelope returns 0 instead
    uint32_t idArgument;          // the argument naming an application (0: none); a string
                                  // with a NUL byte is refused before connecting
};

namespace YDManagerCommands {

//                                                   name             args  parsed                               lines  connect failure       0 on failure, id argument
inline constexpr YDManagerCommand GET_PRODUCTS     {"getProducts",    0, 0, YDManagerCommand::NO_ARGUMENTS,      true,  YD_ERROR_SERVER_ERR,  false, 0};
inline constexpr YDManagerCommand GET_STATUS       {"getStatus",      0, 0, YDManagerCommand::NO_ARGUMENTS,      true,  YD_ERROR_NO_ERROR,    true, 0};
inline constexpr YDManagerCommand GET_PRODUCT_BY_ID{"getProductById", 1, 1, YDManagerCommand::BEFORE_CONNECTING, true,  YD_ERROR_SERVER_ERR,  false, 1};
inline constexpr YDManagerCommand STAGE            {"stage",          3, 4, YDManagerCommand::AFTER_CONNECTING,  false, YD_ERROR_NETWORK_ERR, false, 0};
inline constexpr YDManagerCommand ACTIVATE         {"activate",       1, 2, YDManagerCommand::BEFORE_CONNECTING, false, YD_ERROR_SERVER_ERR,  false, 1};
inline constexpr YDManagerCommand ROLLBACK         {"rollback",       1, 1, YDManagerCommand::AFTER_CONNECTING,  false, YD_ERROR_SERVER_ERR,  false, 1};
inline constexpr YDManagerCommand REMOVE           {"remove",         1, 1, YDManagerCommand::AFTER_CONNECTING,  false, YD_ERROR_SERVER_ERR,  false, 1};

} // namespace YDManagerCommands

#endif

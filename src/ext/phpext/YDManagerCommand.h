#ifndef YDMANAGERCOMMAND_H
#define YDMANAGERCOMMAND_H

#include "YDErrorCode.h"
#include "YDWireContract.h"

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
    YD_ERROR_CODE badAnswer = YD_ERROR_SERVER_ERR; // the code an answer of the wrong shape raises
};

namespace YDManagerCommands {

using W = YDWireContract;
using C = YDManagerCommand;

//                                                  name                  args  parsed                 connect lines, connect failure, 0 on failure, id argument
inline constexpr YDManagerCommand GET_PRODUCTS     {W::GET_PRODUCTS,      0, 0, C::NO_ARGUMENTS,      true,  YD_ERROR_SERVER_ERR,  false, 0};
inline constexpr YDManagerCommand GET_STATUS       {W::GET_STATUS,        0, 0, C::NO_ARGUMENTS,      true,  YD_ERROR_NO_ERROR,    true,  0};
inline constexpr YDManagerCommand GET_PRODUCT_BY_ID{W::GET_PRODUCT_BY_ID, 1, 1, C::BEFORE_CONNECTING, true,  YD_ERROR_SERVER_ERR,  false, 1};
inline constexpr YDManagerCommand STAGE            {W::STAGE,             3, 4, C::AFTER_CONNECTING,  false, YD_ERROR_NETWORK_ERR, false, 0};
inline constexpr YDManagerCommand ACTIVATE         {W::ACTIVATE,          1, 2, C::BEFORE_CONNECTING, false, YD_ERROR_SERVER_ERR,  false, 1};
inline constexpr YDManagerCommand ROLLBACK         {W::ROLLBACK,          1, 1, C::AFTER_CONNECTING,  false, YD_ERROR_SERVER_ERR,  false, 1};
inline constexpr YDManagerCommand REMOVE           {W::REMOVE,            1, 1, C::AFTER_CONNECTING,  false, YD_ERROR_SERVER_ERR,  false, 1};
// Its answer is checked member by member: one of another shape is a schema failure.
inline constexpr YDManagerCommand GET_NODES        {W::GET_NODES,         0, 0, C::NO_ARGUMENTS,      true,  YD_ERROR_SERVER_ERR,  false, 0,
                                                    YD_ERROR_SCHEMA};

} // namespace YDManagerCommands

#endif
